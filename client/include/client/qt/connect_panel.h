#pragma once
// The connect panel of the client window: the server's address (typed, or chosen among the
// servers reached before and those found on the local network) and the button that connects.
#include <client/server_link.h>

#include <QString>
#include <QWidget>

class QComboBox;
class QPushButton;

namespace client {

class ConnectPanel : public QWidget, public LinkPanel {
  Q_OBJECT

 public:
  explicit ConnectPanel(QWidget* parent = nullptr);

  void show_address(std::string_view address) override;
  void show_recent(const std::vector<std::string>& addresses) override;
  void set_connect_button(std::string_view caption, bool enabled) override;

  // A server announced on the local network, offered by its name until it goes.
  void add_found(const QString& key, const QString& name, const QString& address);
  void remove_found(const QString& key);

 signals:
  // The player asks to connect to the address text: by the button, by Enter in the field, or by
  // choosing a server from the list.
  void connect_requested(const QString& address);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void request(const QString& address);
  int found_index(const QString& key) const;

  QComboBox* server_box_;
  QPushButton* connect_button_;
  QString pending_;
  bool request_queued_ = false;
};

}  // namespace client
