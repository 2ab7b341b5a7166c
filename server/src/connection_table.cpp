/*
 * Holds one row per connection in connection order; each row owns its cells, its connection
 * number, its link and its rival. Three indexes are kept beside rows_: numbers_, sorted because
 * numbers only grow, for binary search by number; rows_named_, from the client id in column 0 to
 * the rows with that id, oldest first; and paired_with_, from a connection number to the
 * connections that name it as rival. Rows live on the heap, so the Row pointers in the indexes and
 * in rival_row stay valid while rows_ grows or shifts. An optional observer is told before and
 * after each insert and removal and after each cell change.
 */
#include <server/connection_table.h>

#include <algorithm>

namespace server {

namespace {
// Returned by reference for cells outside the table, so cell always has a string that outlives the
// call.
const std::string empty_text;
}  // namespace

int ConnectionTable::row_count() const { return static_cast<int>(rows_.size()); }

bool ConnectionTable::has_row(int row) const { return row >= 0 && row < row_count(); }

bool ConnectionTable::has_cell(int row, Column column) const {
  return has_row(row) && static_cast<int>(column) >= 0 && static_cast<int>(column) < column_count;
}

const std::string& ConnectionTable::cell(int row, Column column) const {
  return has_cell(row, column) ? row_at(row).cells[at(column)] : empty_text;
}

int ConnectionTable::append_row(std::string_view client_id, Link link) {
  // A new row always goes at the end, so its position is the old count.
  const int row = row_count();
  if (observer_ != nullptr) observer_->before_insert(row);
  auto added = std::make_unique<Row>();
  added->cells[at(Column::client_ip)] = client_id;
  added->connection = ++last_connection_;
  added->link = link;
  // Appended at the back, so front() of each list is the oldest row with that id, which find_row,
  // rival_link and pairing all use.
  rows_named_[added->cells[at(Column::client_ip)]].push_back(added.get());  // rows only append
  numbers_.push_back(added->connection);
  rows_.push_back(std::move(added));
  if (observer_ != nullptr) observer_->after_insert();
  return row;
}

void ConnectionTable::set_cell(int row, Column column, std::string_view text) {
  if (!has_cell(row, column)) return;
  row_at(row).cells[at(column)] = text;
  // Changing column 0 rebuilds the whole name index in row order, which keeps each list oldest
  // first.
  if (column == Column::client_ip) rebuild_index();
  if (observer_ != nullptr) observer_->cell_changed(row, static_cast<int>(column));
}

void ConnectionTable::remove_row(int row) {
  if (!has_row(row)) return;
  if (observer_ != nullptr) observer_->before_remove(row);
  const Row& removed = row_at(row);
  // The name entry and this row's place in its rival's list go first; then every row that names
  // the removed one loses its rival_row, so no pointer to the freed row remains.
  forget_name(removed);
  forget_pairing(removed.connection, removed.rival);
  const auto naming = paired_with_.find(removed.connection);
  if (naming != paired_with_.end()) {
    for (const ConnectionNumber paired : naming->second) {
      const int paired_row = find_connection(paired);
      // Those rows keep the removed number in rival, so pairing reports them unpaired and
      // rival_link gives them a null link.
      if (paired_row != no_row) row_at(paired_row).rival_row = nullptr;
    }
  }
  paired_with_.erase(removed.connection);  // rows naming it keep its number, which no row has now
  // rows_ and numbers_ are erased at the same index, which keeps them aligned for find_connection.
  rows_.erase(rows_.begin() + row);
  numbers_.erase(numbers_.begin() + row);
  if (observer_ != nullptr) observer_->after_remove();
}

int ConnectionTable::find_row(std::string_view client_id) const {
  const auto found = rows_named_.find(client_id);
  // The index holds pointers rather than positions, since positions shift on removal; the row is
  // found again through its number.
  return found == rows_named_.end() ? no_row : find_connection(found->second.front()->connection);
}

Link ConnectionTable::link(int row) const { return has_row(row) ? row_at(row).link : nullptr; }

std::optional<Link> ConnectionTable::rival_link(std::string_view client_id) const {
  const auto found = rows_named_.find(client_id);
  if (found == rows_named_.end()) return std::nullopt;
  const Row* rival = found->second.front()->rival_row;
  // No row with that id gives nullopt; a row without a local rival row, for example one paired
  // with a remote number, gives a null link.
  return rival != nullptr ? rival->link : nullptr;
}

ConnectionTable::Pairing ConnectionTable::pairing(std::string_view client_id) const {
  const auto found = rows_named_.find(client_id);
  if (found == rows_named_.end()) return {};
  const Row& row = *found->second.front();
  const Row* rival = row.rival_row;
  // Only a rival that names this row back counts: if A names B and B names C, A's pairing is {A,
  // no_connection}.
  const bool mutual = rival != nullptr && rival->rival == row.connection;
  return {row.connection, mutual ? rival->connection : no_connection};
}

ConnectionNumber ConnectionTable::connection(int row) const {
  return has_row(row) ? row_at(row).connection : no_connection;
}

ConnectionNumber ConnectionTable::rival_connection(int row) const {
  return has_row(row) ? row_at(row).rival : no_connection;
}

void ConnectionTable::set_rival(int row, int rival_row) {
  if (!has_row(row) || !has_row(rival_row)) return;
  Row& paired = row_at(row);
  // The old pairing is dropped first, so a row is listed under one rival at most.
  forget_pairing(paired.connection, paired.rival);
  paired.rival = connection(rival_row);
  paired.rival_row = &row_at(rival_row);
  paired_with_[paired.rival].push_back(paired.connection);
  // Goes through set_cell so the observer sees the rival column change.
  set_cell(row, Column::rival_ip, cell(rival_row, Column::client_ip));
}

void ConnectionTable::set_remote_rival(int row, ConnectionNumber rival,
                                       std::string_view rival_client_id) {
  if (!has_row(row)) return;
  Row& paired = row_at(row);
  forget_pairing(paired.connection, paired.rival);
  paired.rival = rival;
  // A remote rival has no row; only its number is kept and indexed.
  paired.rival_row = nullptr;
  paired_with_[rival].push_back(paired.connection);
  set_cell(row, Column::rival_ip, rival_client_id);
}

// Rows keep connection order and numbers only grow, so the rows are sorted by number.
int ConnectionTable::find_connection(ConnectionNumber connection) const {
  // With numbers_ {3, 5, 9}, 5 gives row 1, while 4 lands on 5, which differs, and gives no_row.
  const auto found = std::lower_bound(numbers_.begin(), numbers_.end(), connection);
  if (found == numbers_.end() || *found != connection) return no_row;
  return static_cast<int>(found - numbers_.begin());
}

std::vector<ConnectionNumber> ConnectionTable::paired_with(ConnectionNumber connection) const {
  const auto found = paired_with_.find(connection);
  if (found == paired_with_.end()) return {};
  // A sorted copy, so callers see rising numbers whatever the order the pairings were made in.
  std::vector<ConnectionNumber> rows = found->second;
  std::sort(rows.begin(), rows.end());
  return rows;
}

void ConnectionTable::forget_pairing(ConnectionNumber connection, ConnectionNumber rival) {
  const auto list = paired_with_.find(rival);
  if (list == paired_with_.end()) return;
  // The list loses every occurrence of the connection, and an emptied list is removed from the
  // map.
  std::erase(list->second, connection);
  if (list->second.empty()) paired_with_.erase(list);
}

void ConnectionTable::set_observer(Observer* observer) { observer_ = observer; }

void ConnectionTable::forget_name(const Row& row) {
  const auto named = rows_named_.find(row.cells[at(Column::client_ip)]);
  if (named == rows_named_.end()) return;
  // The erase goes by pointer, so of several rows with the same id only this one leaves the index.
  std::erase(named->second, &row);
  if (named->second.empty()) rows_named_.erase(named);
}

// Only a rewritten column 0 needs this, which the server's rules never do.
void ConnectionTable::rebuild_index() {
  rows_named_.clear();
  for (const auto& row : rows_) rows_named_[row->cells[at(Column::client_ip)]].push_back(row.get());
}

}  // namespace server
