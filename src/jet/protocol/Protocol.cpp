/*
 * Encodes and decodes the messages between the program and the helper, and cuts the byte stream
 * into frames. Writer appends little-endian fields to a string and Reader reads them back, so each
 * encode and its decode must walk the same fields in the same order for each message type. A
 * decode is accepted only when every read succeeded and the payload was consumed exactly. A frame
 * is a 4-byte little-endian length followed by the payload. FrameReader buffers the bytes it is
 * fed, hands out whole payloads one at a time, and stops for good at a length above kMaxPayload.
 */
#include "Protocol.h"

#include "CaseFold.h"

namespace jet::protocol {
namespace {

// Appends fields low byte first: u32(0x01020304) adds the bytes 04 03 02 01. A text is its byte
// count as u32 followed by the bytes, with no terminator.
class Writer {
public:
    void reserve(std::size_t n) { out_.reserve(n); }
    void u8(std::uint8_t v) { out_ += static_cast<char>(v); }
    void u32(std::uint32_t v) {
        const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                               static_cast<char>((v >> 16) & 0xFF),
                               static_cast<char>((v >> 24) & 0xFF)};
        out_.append(bytes, 4);
    }
    // Two's complement is carried bit for bit, so -1 goes out as FF FF FF FF and Reader::i32 turns
    // it back into -1.
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void text(std::string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        out_.append(s);
    }
    // Moves the buffer out, so each Writer yields its message once.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Every read checks what is left; after the first short read everything fails.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}

    // pos_ only moves forward. Once fail() has put it at the end, left() is 0, so every later read
    // fails too.
    bool u8(std::uint8_t& v) {
        if (left() < 1) return fail();
        v = static_cast<std::uint8_t>(in_[pos_++]);
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (left() < 4) return fail();
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool i32(std::int32_t& v) {
        std::uint32_t u = 0;
        if (!u32(u)) return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool text(std::string& s) {
        std::string_view v;
        if (!textView(v)) return false;
        s.assign(v);
        return true;
    }
    // The text's bytes inside the payload, for building the string in place.
    bool textView(std::string_view& v) {
        std::uint32_t n = 0;
        if (!u32(n)) return false;
        // The length is checked against what follows it: a length of 10 with 6 bytes left fails.
        if (n > left()) return fail();
        v = in_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    // A count of items that each take at least minBytes cannot exceed what is left; checking it
    // first keeps a forged count from reserving memory.
    bool count(std::uint32_t& n, std::size_t minBytes) {
        if (!u32(n)) return false;
        // Dividing rather than multiplying cannot overflow. With 20 bytes left and minBytes 4, a
        // count of at most 5 passes. minBytes must not be 0.
        if (static_cast<std::size_t>(n) > left() / minBytes) return fail();
        return true;
    }
    // Bytes left over after the last field make a message invalid, just as a short read does.
    bool atEnd() const { return ok_ && pos_ == in_.size(); }

private:
    std::size_t left() const { return in_.size() - pos_; }
    bool fail() {
        ok_ = false;
        pos_ = in_.size();
        return false;
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Accepts the codes from CannotOpenFile through Encrypted inclusive. Any other byte is rejected
// before it is cast to Failure.
bool validFailure(std::uint8_t v) {
    return v >= static_cast<std::uint8_t>(Failure::CannotOpenFile) &&
           v <= static_cast<std::uint8_t>(Failure::Encrypted);
}

bool validKind(std::uint8_t v) {
    return v == static_cast<std::uint8_t>(ColumnKind::Text) ||
           v == static_cast<std::uint8_t>(ColumnKind::Long);
}

bool readColumns(Reader& in, std::vector<Column>& columns) {
    std::uint32_t n = 0;
    // textCost(0) + 1 is the smallest column on the wire: an empty name plus its kind byte. The
    // count is also capped at kMaxColumns before resize allocates.
    if (!in.count(n, textCost(0) + 1) || n > kMaxColumns) return false;
    columns.resize(n);
    for (Column& c : columns) {
        std::uint8_t kind = 0;
        if (!in.text(c.name) || !in.u8(kind) || !validKind(kind)) return false;
        c.kind = static_cast<ColumnKind>(kind);
    }
    return true;
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
    return text::equalIgnoringCase(a, b);
}

// A type byte, then that type's fields in the order decodeRequest reads them.
std::string encode(const Request& r) {
    Writer w;
    w.u8(static_cast<std::uint8_t>(r.type));
    switch (r.type) {
        case RequestType::Open:
        case RequestType::Table: w.text(r.text); break;
        case RequestType::Recordset:
            w.text(r.text);
            // The column list matches readColumns: a count, then each column's name and kind byte.
            w.u32(static_cast<std::uint32_t>(r.columns.size()));
            for (const Column& c : r.columns) {
                w.text(c.name);
                w.u8(static_cast<std::uint8_t>(c.kind));
            }
            break;
        case RequestType::Fetch:
            w.u32(r.cursor);
            w.u32(r.column);
            w.u32(r.start);
            w.u32(r.count);
            break;
        case RequestType::CloseCursor: w.u32(r.cursor); break;
        case RequestType::Find:
            w.u32(r.cursor);
            w.u32(r.column);
            w.u32(r.start);
            w.text(r.text);
            break;
    }
    return w.take();
}

std::string encode(const Reply& r) {
    Writer w;
    w.u8(static_cast<std::uint8_t>(r.type));
    switch (r.type) {
        case ReplyType::Failed:
            // Failure code, column and column type, in the order decodeReply checks them.
            w.u8(static_cast<std::uint8_t>(r.failure));
            w.u32(r.column);
            w.u8(r.columnType);
            break;
        case ReplyType::Done: break;
        case ReplyType::Table:
            w.u32(r.cursor);
            w.u32(r.rowCount);
            break;
        case ReplyType::Values:
            w.u8(static_cast<std::uint8_t>(r.kind));
            // A Long batch is a count followed by 4 bytes per number; any other kind is sent as
            // texts.
            if (r.kind == ColumnKind::Long) {
                w.u32(static_cast<std::uint32_t>(r.numbers.size()));
                for (std::int32_t n : r.numbers) w.i32(n);
            } else {
                // A batch holds thousands of texts; one allocation for all of them.
                std::size_t size = 6;
                // The 6 covers the type byte, the kind byte and the 4-byte count. Each text adds
                // its encoded size.
                for (const std::string& t : r.texts) size += textCost(t.size());
                w.reserve(size);
                w.u32(static_cast<std::uint32_t>(r.texts.size()));
                for (const std::string& t : r.texts) w.text(t);
            }
            break;
        case ReplyType::Found:
            w.u32(r.rowCount);
            // Found carries its first text, or an empty text when there is none, so decodeReply
            // always yields exactly one.
            w.text(r.texts.empty() ? std::string_view() : std::string_view(r.texts.front()));
            break;
    }
    return w.take();
}

std::optional<Request> decodeRequest(std::string_view payload) {
    // An oversized payload is turned away before any field is read.
    if (payload.size() > kMaxPayload) return std::nullopt;
    Reader in(payload);
    std::uint8_t type = 0;
    if (!in.u8(type)) return std::nullopt;
    Request r;
    // Any byte is cast here; the switch's default then rejects every code it does not list.
    r.type = static_cast<RequestType>(type);
    bool ok = false;
    switch (r.type) {
        case RequestType::Open:
        case RequestType::Table: ok = in.text(r.text); break;
        case RequestType::Recordset: ok = in.text(r.text) && readColumns(in, r.columns); break;
        case RequestType::Fetch:
            ok = in.u32(r.cursor) && in.u32(r.column) && in.u32(r.start) && in.u32(r.count);
            break;
        case RequestType::CloseCursor: ok = in.u32(r.cursor); break;
        case RequestType::Find:
            ok = in.u32(r.cursor) && in.u32(r.column) && in.u32(r.start) && in.text(r.text);
            break;
        default: return std::nullopt;
    }
    // A short read in any field or trailing bytes yields nullopt, which serve answers with
    // Failure::BadRequest.
    if (!ok || !in.atEnd()) return std::nullopt;
    return r;
}

std::optional<Reply> decodeReply(std::string_view payload) {
    if (payload.size() > kMaxPayload) return std::nullopt;
    Reader in(payload);
    std::uint8_t type = 0;
    if (!in.u8(type)) return std::nullopt;
    Reply r;
    r.type = static_cast<ReplyType>(type);
    switch (r.type) {
        case ReplyType::Failed: {
            std::uint8_t f = 0;
            if (!in.u8(f) || !validFailure(f) || !in.u32(r.column) || !in.u8(r.columnType))
                return std::nullopt;
            r.failure = static_cast<Failure>(f);
            break;
        }
        case ReplyType::Done: break;
        case ReplyType::Table:
            if (!in.u32(r.cursor) || !in.u32(r.rowCount)) return std::nullopt;
            break;
        case ReplyType::Values: {
            std::uint8_t kind = 0;
            std::uint32_t n = 0;
            if (!in.u8(kind) || !validKind(kind)) return std::nullopt;
            r.kind = static_cast<ColumnKind>(kind);
            // Each item takes at least 4 bytes: a number, or a text's length. That bounds n before
            // resize or reserve.
            if (!in.count(n, 4)) return std::nullopt;
            if (r.kind == ColumnKind::Long) {
                r.numbers.resize(n);
                for (std::int32_t& v : r.numbers)
                    if (!in.i32(v)) return std::nullopt;
            } else {
                // count() has bounded n by the payload's size.
                r.texts.reserve(n);
                for (std::uint32_t i = 0; i < n; ++i) {
                    std::string_view t;
                    if (!in.textView(t)) return std::nullopt;
                    r.texts.emplace_back(t);
                }
            }
            break;
        }
        case ReplyType::Found: {
            std::string_view t;
            if (!in.u32(r.rowCount) || !in.textView(t)) return std::nullopt;
            // A Found reply always decodes to exactly one text, empty when the encoder had none.
            r.texts.emplace_back(t);
            break;
        }
        default: return std::nullopt;
    }
    if (!in.atEnd()) return std::nullopt;
    return r;
}

// A length prefix then the payload: "abc" becomes 03 00 00 00 followed by a, b and c.
std::string frame(std::string_view payload) {
    Writer w;
    w.u32(static_cast<std::uint32_t>(payload.size()));
    std::string out = w.take();
    out.append(payload);
    return out;
}

// Consumed bytes are dropped lazily. The buffer is cleared once everything has been taken, or its
// prefix is erased once more than kMaxPayload bytes have been consumed. This keeps the buffer from
// growing without bound while erasing seldom. After a failure, fed bytes are ignored.
void FrameReader::feed(std::string_view bytes) {
    if (failed_) return;
    if (consumed_ > 0 && consumed_ == buffer_.size()) {
        buffer_.clear();
        consumed_ = 0;
    } else if (consumed_ > kMaxPayload) {
        buffer_.erase(0, consumed_);
        consumed_ = 0;
    }
    buffer_.append(bytes);
}

std::optional<std::string> FrameReader::next() {
    // nullopt means either that more bytes are needed or that the stream failed, and the caller
    // tells these apart with failed(), as serve does.
    if (failed_ || pending() < kHeaderSize) return std::nullopt;
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < kHeaderSize; ++i)
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer_[consumed_ + i]))
                  << (8 * i);
    // A length above the limit ends the stream for good: the buffer is dropped and serve returns
    // kBrokenStream.
    if (length > kMaxPayload) {
        failed_ = true;
        buffer_.clear();
        consumed_ = 0;
        return std::nullopt;
    }
    // The header is left unconsumed, so the next call reads it again once the rest has been fed.
    if (pending() - kHeaderSize < length) return std::nullopt;
    std::string payload = buffer_.substr(consumed_ + kHeaderSize, length);
    // The bytes stay in buffer_ until feed compacts it.
    consumed_ += kHeaderSize + length;
    return payload;
}

}  // namespace jet::protocol
