/*
 * A server chooser: an editable combo box that lists recent addresses and servers found on the
 * network, with a connect button beneath. Pressing the button, pressing Enter in the field and
 * choosing an entry all go through request, which gathers calls made in one turn of the event loop
 * into a single connect_requested with the latest address. Entries keep their address in
 * address_role. Only found ones also carry a key in found_key_role, by which show_recent,
 * add_found and remove_found tell the two kinds apart, and each of these methods puts back the
 * text being typed afterwards.
 */
#include <client/link_texts.h>
#include <client/qt/connect_panel.h>

#include <protocol/qt_text.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace client {

using protocol::from_gbk;

namespace {

// The list's entries: recent ones carry the address alone, found ones also a key of their own.
constexpr int address_role = Qt::UserRole;
// Recent entries have nothing in this role, and show_recent removes just those.
constexpr int found_key_role = Qt::UserRole + 1;
constexpr int button_height = 28, gap = 6;

}  // namespace

ConnectPanel::ConnectPanel(QWidget* parent)
    : QWidget(parent), server_box_(new QComboBox(this)), connect_button_(new QPushButton(this)) {
  server_box_->setObjectName(from_gbk(name::server_box));
  server_box_->setEditable(true);
  // Enter does not add the typed text to the list as an entry.
  server_box_->setInsertPolicy(QComboBox::NoInsert);
  server_box_->lineEdit()->setPlaceholderText(QStringLiteral("host:19730"));
  // Names of servers found on the network are longer than the panel is wide.
  server_box_->view()->setMinimumWidth(280);
  connect_button_->setObjectName(from_gbk(name::connect_button));
  connect_button_->setText(from_gbk(text::connect));

  connect(connect_button_, &QPushButton::clicked, this,
          [this] { request(server_box_->currentText()); });
  connect(server_box_->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { request(server_box_->currentText()); });
  connect(server_box_, &QComboBox::activated, this, [this](int index) {
    // The address role, not the label: a found entry's label also carries the server's name.
    const QString address = server_box_->itemData(index, address_role).toString();
    server_box_->setEditText(address);
    request(address);
  });
  // Another address typed: the button connects to it, also while connected elsewhere.
  connect(server_box_->lineEdit(), &QLineEdit::textEdited, this, [this] {
    if (!connect_button_->isEnabled()) {
      connect_button_->setText(from_gbk(text::connect));
      connect_button_->setEnabled(true);
    }
  });
}

void ConnectPanel::request(const QString& address) {
  // Enter on a listed address is seen by the field and the list alike: one attempt.
  pending_ = address.trimmed();
  if (request_queued_) return;
  request_queued_ = true;
  QTimer::singleShot(0, this, [this] {
    request_queued_ = false;
    emit connect_requested(pending_);
  });
}

void ConnectPanel::show_address(std::string_view address) {
  server_box_->setEditText(from_gbk(address));
  server_box_->lineEdit()->setCursorPosition(0);  // the host in sight when the text is long
}

void ConnectPanel::show_recent(const std::vector<std::string>& addresses) {
  const QString typed = server_box_->currentText();
  // Counting down keeps the indices still to be checked valid as items are removed.
  for (int i = server_box_->count() - 1; i >= 0; --i) {
    if (server_box_->itemData(i, found_key_role).isNull()) server_box_->removeItem(i);
  }
  int at = 0;
  for (const std::string& address : addresses) {
    // Recent addresses go to the top in the order given, ahead of the found ones, with the address
    // as both text and address_role.
    server_box_->insertItem(at, from_gbk(address), from_gbk(address));
    ++at;
  }
  // Changing the items may change the edit text, so what was typed is put back.
  server_box_->setEditText(typed);
}

void ConnectPanel::set_connect_button(std::string_view caption, bool enabled) {
  connect_button_->setText(from_gbk(caption));
  connect_button_->setEnabled(enabled);
}

void ConnectPanel::add_found(const QString& key, const QString& name, const QString& address) {
  const QString typed = server_box_->currentText();
  const QString label = name + QStringLiteral("  ") + address;
  // A server seen again under the same key is updated in place, not listed twice.
  const int index = found_index(key);
  if (index >= 0) {
    server_box_->setItemText(index, label);
    server_box_->setItemData(index, address, address_role);
  } else {
    server_box_->addItem(label, address);
    server_box_->setItemData(server_box_->count() - 1, key, found_key_role);
  }
  server_box_->setEditText(typed);
}

void ConnectPanel::remove_found(const QString& key) {
  const QString typed = server_box_->currentText();
  if (const int index = found_index(key); index >= 0) server_box_->removeItem(index);
  server_box_->setEditText(typed);
}

int ConnectPanel::found_index(const QString& key) const {
  for (int i = 0; i < server_box_->count(); ++i) {
    // A recent entry's null key reads as an empty string here.
    if (server_box_->itemData(i, found_key_role).toString() == key) return i;
  }
  return -1;
}

void ConnectPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The button fills the foot, and the box fills the rest above a gap of 6 pixels.
  const int box_height = height() - button_height - gap;
  server_box_->setGeometry(0, 0, width(), box_height);
  connect_button_->setGeometry(0, box_height + gap, width(), button_height);
}

}  // namespace client
