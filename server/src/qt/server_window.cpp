#include <server/qt/server_window.h>

#include <server/match_server.h>
#include <server/qt/connection_table_model.h>
#include <server/server_texts.h>
#include <server/stop_request.h>

#include <protocol/qt_text.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace server {

using protocol::from_gbk;
using protocol::to_gbk;

using texts::change_caption;
using texts::port_caption;
using texts::window_title;

ServerWindow::ServerWindow(MatchServer& server, QWidget* parent)
    : QWidget(parent), server_(server) {
  setWindowTitle(from_gbk(window_title));
  move(50, 50);
  resize(500, 600);
  create_controls();
  connect_events();
  set_online_label();
}

ServerWindow::~ServerWindow() = default;

void ServerWindow::create_controls() {
  port_label_ = new QLabel(from_gbk(port_caption), this);
  port_label_->setObjectName(QStringLiteral("标签_端口号"));
  port_label_->setGeometry(5, 5, 64, 32);

  port_box_ = new QLineEdit(QString::number(server_.port()), this);
  port_box_->setObjectName(QStringLiteral("编辑框_端口"));
  port_box_->setGeometry(69, 5, 80, 32);

  change_button_ = new QPushButton(from_gbk(change_caption), this);
  change_button_->setObjectName(QStringLiteral("按钮_修改"));
  change_button_->setGeometry(157, 5, 56, 32);

  online_label_ = new QLabel(this);
  online_label_->setObjectName(QStringLiteral("标签_在线人数"));
  online_label_->setTextFormat(Qt::PlainText);  // a count, never markup: no guess at each change
  online_label_->setGeometry(344, 8, 144, 24);

  model_ = std::make_unique<ConnectionTableModel>(server_.table());
  // A report list: rows of one height, no branches, whole rows selected. The model brings a
  // burst of changes in one update, so the view's cost per change stays out of sight.
  list_ = new QTreeView(this);
  list_->setObjectName(QStringLiteral("超级列表框1"));
  list_->setGeometry(2, 42, 495, 525);
  list_->setRootIsDecorated(false);
  list_->setItemsExpandable(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setModel(model_.get());
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionsMovable(false);
  for (int column = 0; column < column_count; ++column) {
    list_->header()->resizeSection(column, ConnectionTableModel::column_widths[column]);
  }
}

void ServerWindow::connect_events() {
  connect(change_button_, &QPushButton::clicked, this, &ServerWindow::apply_port);
  connect(model_.get(), &ConnectionTableModel::caught_up, this, &ServerWindow::set_online_label);
}

void ServerWindow::apply_port() { server_.change_port(to_gbk(port_box_->text())); }

// The count changes only with the rows, so the table's update brings the label with it.
void ServerWindow::set_online_label() {
  const QString shown = from_gbk(server_.online_count());
  if (online_label_->text() != shown) online_label_->setText(shown);
}

int run_with_window(int& argc, char** argv, const ServerOptions& options) {
  QApplication app(argc, argv);
  MatchServer server(options, show_missing_library_box);
  const StopRequest stop_request;
  end_when_asked(stop_request, server);
  ServerWindow window(server);
  window.show();
  return QApplication::exec();
}

}  // namespace server
