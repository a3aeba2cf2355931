/*
 * Client side of a database reader that runs in a helper process. Database owns the HelperChannel
 * that it creates on open. TableDef asks that channel for a table, and Recordset opens a cursor on
 * a TableDef. Recordset moves a row index locally and fetches column values over the channel.
 * TableDef and Recordset record the channel's serial when they open, and are treated as not open
 * once the current channel's serial no longer matches. Replies that do not have the expected shape
 * are passed to the channel's abandon with MalformedReply.
 */
#include "Jet.h"

#include "CaseFold.h"
#include "ErrorText.h"
#include "HelperChannel.h"

#include <climits>
#include <map>

namespace jet {
namespace {

using protocol::ColumnKind;
using protocol::ReplyType;
using protocol::Request;
using protocol::RequestType;

// The record-book numbers are read for every row; a few thousand per reply keep the pipe's round
// trips out of the scan's cost, and each reply's buffers small enough to be reused rather than
// mapped afresh (four times as many faulted in more memory than they saved in round trips).
constexpr std::uint32_t kBatchRows = 4096;

// Linear search with protocol::sameName. With duplicate names the first one wins, and -1 means
// there is no such column.
int findColumn(const std::vector<ColumnRequest>& columns, const std::string& name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (protocol::sameName(columns[i].name, name)) return static_cast<int>(i);
    return -1;
}

// Every kind other than Long travels over the wire as Text.
ColumnKind wireKind(FieldValue::Kind kind) {
    return kind == FieldValue::Kind::Long ? ColumnKind::Long : ColumnKind::Text;
}

// The caller keeps i below valueCount(reply). A Long value carries an empty text, and a Text value
// carries 0.
FieldValue fieldOf(const protocol::Reply& reply, std::size_t i) {
    if (reply.kind == ColumnKind::Long) return {FieldValue::Kind::Long, {}, reply.numbers[i]};
    return {FieldValue::Kind::Text, reply.texts[i], 0};
}

std::size_t valueCount(const protocol::Reply& reply) {
    return reply.kind == ColumnKind::Long ? reply.numbers.size() : reply.texts.size();
}

}  // namespace

Error::Error(std::string descriptionCp1251) : Error(Code::Other, std::move(descriptionCp1251)) {}

Error::Error(Code code, std::string descriptionCp1251, std::string subjectCp1251)
    : std::runtime_error(descriptionCp1251),
      description_(std::move(descriptionCp1251)),
      code_(code),
      subject_(std::move(subjectCp1251)) {}

// ---- Database ----

Database::Database() : Database(Limits{}) {}

Database::Database(Limits limits) : limits_(std::move(limits)) {}

Database::~Database() {
    close();
}

void Database::open(const std::string& hostPath) {
    // Closing first means a failed open leaves the database closed rather than on its old helper.
    close();
    auto channel = std::make_unique<HelperChannel>(limits_);
    Request r;
    r.type = RequestType::Open;
    r.text = hostPath;
    channel->call(r, ReplyType::Done);
    // The channel is stored only after the Open call returns. If the call throws, the local
    // unique_ptr discards the new helper channel.
    channel_ = std::move(channel);
}

bool Database::isOpen() const {
    // A channel whose helper is no longer alive counts as closed.
    return channel_ && channel_->alive();
}

void Database::close() {
    channel_.reset();
}

// ---- TableDef ----

TableDef::TableDef(Database& db) : db_(db) {}

TableDef::~TableDef() = default;

void TableDef::open(const std::string& tableName) {
    // Cleared first, so a table whose request fails reads as not open.
    open_ = false;
    HelperChannel* channel = db_.channel();
    if (!channel || !channel->alive()) throw makeError(Error::Code::NotOpen);
    Request r;
    r.type = RequestType::Table;
    r.text = tableName;
    channel->call(r, ReplyType::Table, tableName);
    name_ = tableName;
    // Ties this table to the current channel. Recordset::open refuses the table once the serial
    // differs.
    helperSerial_ = channel->serial();
    open_ = true;
}

// ---- Recordset ----

struct Recordset::State {
    std::uint64_t helperSerial = 0;
    std::uint32_t cursor = 0;
    std::int32_t rowCount = 0;
    std::vector<ColumnRequest> columns;
    // Zero-based index of the current row; it equals rowCount once the recordset is past its end.
    std::int32_t row = 0;
    bool bof = true;
    bool eof = true;
    // The first column read is taken as the one being scanned and is fetched ahead in batches;
    // any other column is fetched for the current row only.
    int scanColumn = -1;
    protocol::Reply batch;
    // The row whose value is the batch's first element.
    std::int32_t batchStart = 0;
    // -1 means no row's values are held in rowValues.
    std::int32_t cachedRow = -1;
    std::map<int, FieldValue> rowValues;
    // The scan asks for the same column on every row; its name is matched once.
    std::string lastName;
    int lastColumn = -1;
};

Recordset::Recordset(Database& db) : db_(db) {}

Recordset::~Recordset() {
    close();
}

void Recordset::open(TableDef& table, const std::vector<ColumnRequest>& columns) {
    close();
    HelperChannel* channel = db_.channel();
    if (!table.isOpen() || &table.database() != &db_ || !channel || !channel->alive() ||
        table.helperSerial_ != channel->serial())
        throw makeError(Error::Code::NotOpen);
    if (columns.size() > protocol::kMaxColumns) throw makeError(Error::Code::Other);
    Request r;
    r.type = RequestType::Recordset;
    r.text = table.name();
    for (const ColumnRequest& c : columns) r.columns.push_back({c.name, wireKind(c.kind)});
    protocol::Reply reply = channel->call(r, ReplyType::Table, table.name());
    // A row count that cannot fit in the int32 rowCount field is treated as a malformed reply.
    if (reply.rowCount > static_cast<std::uint32_t>(INT32_MAX))
        channel->abandon(Error::Code::MalformedReply);

    auto state = std::make_unique<State>();
    state->helperSerial = channel->serial();
    state->cursor = reply.cursor;
    state->rowCount = static_cast<std::int32_t>(reply.rowCount);
    state->columns = columns;
    // An empty recordset is at both BOF and EOF at once.
    state->bof = state->eof = state->rowCount == 0;
    state_ = std::move(state);
    open_ = true;
}

void Recordset::close() {
    if (state_) {
        HelperChannel* channel = db_.channel();
        // The helper is asked to drop the cursor only on the same live channel the cursor was made
        // on. Errors are swallowed so that close, which the destructor also calls, does not throw.
        if (channel && channel->alive() && channel->serial() == state_->helperSerial) {
            Request r;
            r.type = RequestType::CloseCursor;
            r.cursor = state_->cursor;
            try {
                channel->call(r, ReplyType::Done);
            } catch (const Error&) {
                // The cursor dies with the helper anyway.
            }
        }
    }
    state_.reset();
    open_ = false;
}

std::int32_t Recordset::recordCount() {
    if (!open_) throw makeError(Error::Code::NotOpen);
    return state_->rowCount;
}

void Recordset::moveFirst() {
    if (!open_) throw makeError(Error::Code::NotOpen);
    state_->row = 0;
    // Rewinds without a round trip; the batch and row cache stay in place and are checked against
    // the row when read.
    state_->bof = state_->eof = state_->rowCount == 0;
}

void Recordset::moveNext() {
    if (!open_) throw makeError(Error::Code::NotOpen);
    if (state_->eof) throw makeError(Error::Code::NoCurrentRecord);
    ++state_->row;
    state_->bof = false;
    // After the last row the index passes the end. With rowCount 3, moving from row 2 gives row 3
    // and EOF.
    state_->eof = state_->row >= state_->rowCount;
}

bool Recordset::isEof() const {
    return !state_ || state_->eof;
}

bool Recordset::isBof() const {
    return !state_ || state_->bof;
}

// A shared guard for reads: the recordset must be open, still on its channel, and on a real row.
HelperChannel& Recordset::channelAtRecord() {
    if (!open_) throw makeError(Error::Code::NotOpen);
    HelperChannel* channel = db_.channel();
    if (!channel || !channel->alive() || channel->serial() != state_->helperSerial)
        throw makeError(Error::Code::NotOpen);
    if (state_->bof || state_->eof) throw makeError(Error::Code::NoCurrentRecord);
    return *channel;
}

FieldValue Recordset::value(const std::string& column) {
    HelperChannel* channel = &channelAtRecord();
    State& s = *state_;
    // The column's name is resolved again only when it differs from the previous call's name.
    if (s.lastColumn < 0 || column != s.lastName) {
        s.lastColumn = findColumn(s.columns, column);
        s.lastName = column;
    }
    const int col = s.lastColumn;
    if (col < 0) throw makeError(Error::Code::ColumnNotFound, column);
    const ColumnKind kind = wireKind(s.columns[static_cast<std::size_t>(col)].kind);
    if (s.scanColumn < 0) s.scanColumn = col;

    const bool scanned = col == s.scanColumn;
    // A hit on the scanned column needs the current row to lie inside the held batch.
    if (scanned && s.batch.type == ReplyType::Values && s.row >= s.batchStart &&
        static_cast<std::size_t>(s.row - s.batchStart) < valueCount(s.batch))
        return fieldOf(s.batch, static_cast<std::size_t>(s.row - s.batchStart));
    if (!scanned && s.cachedRow == s.row) {
        if (auto it = s.rowValues.find(col); it != s.rowValues.end()) return it->second;
    }

    Request r;
    r.type = RequestType::Fetch;
    r.cursor = s.cursor;
    r.column = static_cast<std::uint32_t>(col);
    r.start = static_cast<std::uint32_t>(s.row);
    // Example: with 10000 rows, a read at row 0 asks for rows 0 to 4095. At row 4096 the read
    // misses and asks for the next 4096. At row 8192 the request is cut to the 1808 rows that
    // remain. The helper may send fewer than it was asked for, and the next miss starts from
    // there.
    r.count = scanned ? std::min<std::uint32_t>(kBatchRows,
                                                static_cast<std::uint32_t>(s.rowCount - s.row))
                      : 1;
    protocol::Reply reply = channel->call(r, ReplyType::Values, column);
    const std::size_t n = valueCount(reply);
    // The reply must hold at least one value, and no more than were asked for, of the column's
    // kind.
    if (reply.kind != kind || n == 0 || n > r.count) channel->abandon(Error::Code::MalformedReply);

    // The request started at the current row, so element 0 is this row's value.
    FieldValue v = fieldOf(reply, 0);
    if (scanned) {
        s.batch = std::move(reply);
        s.batchStart = s.row;
    } else {
        // Values of other columns are held for one row at a time, and are dropped when the row
        // changes.
        if (s.cachedRow != s.row) s.rowValues.clear();
        s.cachedRow = s.row;
        s.rowValues[col] = v;
    }
    return v;
}

// Searches from the current row inclusive. The reply's rowCount is the matching row, or the
// recordset's row count when nothing matched. In that case the recordset stays on its last row
// rather than going to EOF.
bool Recordset::findNext(const std::string& column, const std::string& text) {
    HelperChannel* channel = &channelAtRecord();
    State& s = *state_;
    const int col = findColumn(s.columns, column);
    if (col < 0) throw makeError(Error::Code::ColumnNotFound, column);
    // Only Text columns can be searched; any other kind gives Other.
    if (s.columns[static_cast<std::size_t>(col)].kind != FieldValue::Kind::Text)
        throw makeError(Error::Code::Other);

    Request r;
    r.type = RequestType::Find;
    r.cursor = s.cursor;
    r.column = static_cast<std::uint32_t>(col);
    r.start = static_cast<std::uint32_t>(s.row);
    r.text = text;
    protocol::Reply reply = channel->call(r, ReplyType::Found, column);
    const bool found = reply.rowCount < static_cast<std::uint32_t>(s.rowCount);
    // The row a student signs in with is the helper's word; it must hold what was typed, and a
    // search that gave up must not have passed it on its last row.
    if (reply.texts.size() != 1 ||
        (!found && reply.rowCount != static_cast<std::uint32_t>(s.rowCount)) ||
        reply.rowCount < r.start || text::equalIgnoringCase(reply.texts[0], text) != found)
        channel->abandon(Error::Code::MalformedReply);
    // Example: with 50 rows, a search that stops at 23 puts the recordset on row 23. A search that
    // fails replies 50, and the recordset goes to row 49, with the text of row 49.
    const auto row = found ? static_cast<std::int32_t>(reply.rowCount) : s.rowCount - 1;
    if (found) {
        // Read back by its number, apart from the search: a search that counted its rows wrong
        // would otherwise put another student's name beside the typed number.
        Request check;
        check.type = RequestType::Fetch;
        check.cursor = s.cursor;
        check.column = r.column;
        check.start = static_cast<std::uint32_t>(row);
        check.count = 1;
        protocol::Reply value = channel->call(check, ReplyType::Values, column);
        if (value.kind != ColumnKind::Text || value.texts.size() != 1 ||
            !text::equalIgnoringCase(value.texts[0], text))
            channel->abandon(Error::Code::MalformedReply);
        reply.texts = std::move(value.texts);
    }
    s.row = row;
    // The value compared last is the column's value of the row the search stopped on.
    s.scanColumn = col;
    // The search's one value becomes a batch holding just the current row. A value() call for that
    // column on this row needs no fetch, and the next row misses and fetches anew.
    s.batch.type = ReplyType::Values;
    s.batch.kind = ColumnKind::Text;
    s.batch.numbers.clear();
    s.batch.texts = std::move(reply.texts);
    s.batchStart = s.row;
    return found;
}

}  // namespace jet
