// Excel 97-2003 workbooks (.xls), read through FreeXL. FreeXL reads from a path and sizes its
// tables by what the file declares, so it runs in a child process with the least rights (see
// Xls.h), with the file in an anonymous memory file; the child sends the sheets back, built
// within the same budget as .xlsx and .ods, and the parent builds them again within it.
#include "Xls.h"

#include <fcntl.h>
#include <freexl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>

#include "AddressSanitizer.h"
#include "NumberFormat.h"
#include "SheetBuilder.h"
#include "WorkbookParts.h"
#include "XlsSandbox.h"

namespace workbook {
namespace {

using jetwrite::Message;

// What FreeXL may use in the child besides what the process has: a class list's workbook is a
// few hundred KiB.
constexpr std::size_t kChildMemory = std::size_t{128} << 20;
constexpr rlim_t kChildCpuSeconds = 10;
// The sheets sent back: within the budget's cells and text, with room for their framing.
constexpr std::size_t kMaxReply = std::size_t{64} << 20;
// Who the child becomes when started as root: nobody, in nobody's group.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
// A message's text is one of this program's, a few hundred bytes, with at most nine arguments;
// the parent keeps each text it is sent for the process's life, so it takes a bounded number.
constexpr std::size_t kMaxMessageText = 1024;
constexpr std::size_t kMaxMessageArgs = 9;
constexpr std::size_t kMaxKeptTexts = 1024;

[[noreturn]] void damaged(const std::string& why) {
    throw WorkbookError({JW_TR("jetwriter",
                               "the Excel 97-2003 workbook (.xls) is damaged and cannot be read "
                               "(%1); open it in the spreadsheet and save it again"),
                         {why}});
}

[[noreturn]] void damagedReply() {
    damaged("reply");
}

[[noreturn]] void cannotRestrict(const std::string& why) {
    throw WorkbookError({JW_TR("jetwriter",
                               "the Excel 97-2003 workbook (.xls) cannot be read here: its reader "
                               "could not restrict its own rights (%1); save the list as .xlsx or "
                               "CSV and give that"),
                         {why}});
}

[[noreturn]] void passwordProtected() {
    throw WorkbookError({JW_TR("jetwriter",
                               "the workbook is protected by a password; save it again "
                               "without one"),
                         {}});
}

bool holdsUtf16(std::string_view bytes, std::string_view ascii) {
    std::string wide;
    for (const char c : ascii) {
        wide += c;
        wide += '\0';
    }
    return bytes.find(wide) != std::string_view::npos;
}

std::string freexlError(int code) {
    return "FreeXL " + std::to_string(code);
}

// FreeXL writes dates as 2024-03-12 and times after a blank; shown as the other readers show
// them under a Russian locale.
std::string shownDate(const char* text) {
    const std::string s = text ? text : "";
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-')
        return s.substr(8, 2) + "." + s.substr(5, 2) + "." + s.substr(0, 4) + s.substr(10);
    return s;
}

Cell cellOf(const FreeXL_CellValue& v, ReadBudget& budget) {
    switch (v.type) {
        case FREEXL_CELL_INT:
            return {CellKind::Number, generalNumber(v.value.int_value), double(v.value.int_value)};
        case FREEXL_CELL_DOUBLE:
            // No format comes with the value: its own digits, as General shows them.
            return {CellKind::Number, generalNumber(v.value.double_value), v.value.double_value};
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: {
            const QString text = QString::fromUtf8(v.value.text_value ? v.value.text_value : "");
            CellText(budget).append(text);
            return {CellKind::Text, text.toStdString()};
        }
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: return {CellKind::Date, shownDate(v.value.text_value)};
        default: return {};
    }
}

// The child's work: the workbook from the file FreeXL opens at `path`; `opened` runs once it is
// open, before a cell is asked for.
Workbook readWithFreexl(const std::string& path, ReadBudget& budget,
                        const std::function<void()>& opened) {
    const void* handle = nullptr;
    const int open = freexl_open(path.c_str(), &handle);
    if (open != FREEXL_OK) {
        if (handle) freexl_close(handle);
        damaged(freexlError(open));
    }
    struct Close {
        const void* h;
        ~Close() { freexl_close(h); }
    } close{handle};
    opened();
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) != FREEXL_OK ||
        info != FREEXL_BIFF_PLAIN)
        passwordProtected();
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        damaged("sheet count");
    Workbook book;
    book.format = Format::Xls;
    SheetBuilder builder(budget);
    for (unsigned int s = 0; s < sheets; ++s) {
        budget.sheet();
        Sheet& sheet = builder.addSheet(book);
        const char* name = nullptr;
        const auto index = static_cast<unsigned short>(s);
        if (freexl_get_worksheet_name(handle, index, &name) != FREEXL_OK ||
            freexl_select_active_worksheet(handle, index) != FREEXL_OK)
            damaged("sheet " + std::to_string(s + 1));
        const QString shownName = QString::fromUtf8(name ? name : "");
        CellText(budget).append(shownName);
        sheet.name = shownName.toStdString();
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
            damaged("sheet " + std::to_string(s + 1));
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                    damaged(cellName(r + 1, c + 1u));
                builder.set(r, c, cellOf(value, budget));
            }
    }
    return book;
}

// The sheets and errors the child sends, framed by lengths; texts inline, never an address.
class Writer {
public:
    void number(std::uint64_t n) { out_.append(reinterpret_cast<const char*>(&n), sizeof n); }
    void text(std::string_view s) {
        number(s.size());
        out_ += s;
    }
    void message(const Message& m) {
        text(m.text);
        number(m.args.size());
        for (const std::string& a : m.args) text(a);
    }
    std::string& bytes() { return out_; }

private:
    std::string out_;
};

// A message text received, kept for as long as the process lives, as texts of the program are.
const char* keptText(const std::string& text) {
    static std::mutex mutex;
    static auto* const texts = new std::set<std::string, std::less<>>;
    if (text.size() > kMaxMessageText || text.find('\0') != std::string::npos) damagedReply();
    const std::lock_guard lock(mutex);
    if (const auto found = texts->find(text); found != texts->end()) return found->c_str();
    if (texts->size() >= kMaxKeptTexts) damagedReply();
    return texts->insert(text).first->c_str();
}

// Every length and count is checked against what is left of the reply before it is used.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    std::uint64_t number() {
        std::uint64_t n = 0;
        if (in_.size() < sizeof n) damagedReply();
        std::memcpy(&n, in_.data(), sizeof n);
        in_.remove_prefix(sizeof n);
        return n;
    }
    // A count of things that each take at least `each` bytes of the rest.
    std::uint64_t count(std::size_t each) {
        const std::uint64_t n = number();
        if (n > in_.size() / each) damagedReply();
        return n;
    }
    std::string text() {
        const std::uint64_t n = number();
        if (n > in_.size()) damagedReply();
        std::string s(in_.substr(0, n));
        in_.remove_prefix(n);
        return s;
    }
    Message message() {
        Message m;
        m.text = keptText(text());
        const std::uint64_t n = count(sizeof(std::uint64_t));
        if (n > kMaxMessageArgs) damagedReply();
        for (std::uint64_t i = 0; i < n; ++i) m.args.push_back(text());
        return m;
    }
    bool done() const { return in_.empty(); }

private:
    std::string_view in_;
};

void writeBook(Writer& w, const Workbook& book) {
    w.number(book.sheets.size());
    for (const Sheet& s : book.sheets) {
        w.text(s.name);
        w.number(s.rows.size());
        for (const auto& row : s.rows) {
            w.number(row.size());
            for (const Cell& c : row) {
                w.number(static_cast<std::uint64_t>(c.kind));
                w.text(c.text);
                std::uint64_t bits = 0;
                std::memcpy(&bits, &c.number, sizeof bits);
                w.number(bits);
            }
        }
    }
}

// Built again within the budget, counted as the child counted it: rows, cells, and the text kept
// in them.
Workbook readBook(Reader& r, const Limits& limits) {
    ReadBudget budget(limits);
    Workbook book;
    book.format = Format::Xls;
    constexpr std::size_t kNumber = sizeof(std::uint64_t);
    const std::uint64_t sheets = r.count(2 * kNumber);  // a name and a count of rows
    for (std::uint64_t s = 0; s < sheets; ++s) {
        budget.sheet();
        Sheet& sheet = book.sheets.emplace_back();
        sheet.name = r.text();
        const std::uint64_t rows = r.count(kNumber);
        budget.rows(static_cast<std::size_t>(rows));
        for (std::uint64_t i = 0; i < rows; ++i) {
            auto& row = sheet.rows.emplace_back();
            const std::uint64_t cells = r.count(3 * kNumber);  // kind, text, number
            if (cells > limits.columns) damagedReply();
            budget.cells(static_cast<std::size_t>(cells));
            for (std::uint64_t c = 0; c < cells; ++c) {
                Cell& cell = row.emplace_back();
                const std::uint64_t kind = r.number();
                if (kind > static_cast<std::uint64_t>(CellKind::NoValue)) damagedReply();
                cell.kind = static_cast<CellKind>(kind);
                cell.text = r.text();
                budget.keptText(cell.text.size(), 1);
                const std::uint64_t bits = r.number();
                std::memcpy(&cell.number, &bits, sizeof bits);
            }
        }
    }
    return book;
}

bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

#ifndef RV_ADDRESS_SANITIZER
std::size_t addressSpace() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}
#endif

std::string why(const char* call) {
    return std::string(call) + ": " + std::strerror(errno);
}

// The standard streams onto /dev/null, so that nothing of the caller's, such as root's terminal,
// reaches the child; under the sanitizer standard error stays for its reports.
void nullStreams() {
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) cannotRestrict(why("/dev/null"));
    for (int fd = 0; fd <= STDERR_FILENO; ++fd) {
#ifdef RV_ADDRESS_SANITIZER
        if (fd == STDERR_FILENO && fcntl(fd, F_GETFD) >= 0) continue;
#endif
        if (fd != null && dup2(null, fd) < 0) cannotRestrict(why("dup2"));
    }
    if (null > STDERR_FILENO) close(null);
}

// Every descriptor past the standard streams closed but `a` and `b` (both past them): none of the
// caller's, such as the database it writes, stays open in the child.
void keepOnly(int a, int b) {
    const unsigned lo = static_cast<unsigned>(std::min(a, b));
    const unsigned hi = static_cast<unsigned>(std::max(a, b));
    const auto closeFrom = [](unsigned first, unsigned last) {
        if (first <= last && close_range(first, last, 0) != 0) cannotRestrict(why("close_range"));
    };
    closeFrom(STDERR_FILENO + 1, lo - 1);
    closeFrom(lo + 1, hi - 1);
    closeFrom(hi + 1, ~0U);
}

// Root gives way to nobody, with no groups; no program the child could start gains rights.
void giveUpRights() {
    if (getuid() == 0 || geteuid() == 0) {
        if (setgroups(0, nullptr) != 0) cannotRestrict(why("setgroups"));
        if (setresgid(kNoGroup, kNoGroup, kNoGroup) != 0) cannotRestrict(why("setresgid"));
        if (setresuid(kNobody, kNobody, kNobody) != 0) cannotRestrict(why("setresuid"));
        uid_t r = 0, e = 0, s = 0;
        gid_t gr = 0, ge = 0, gs = 0;
        if (getresuid(&r, &e, &s) != 0 || getresgid(&gr, &ge, &gs) != 0 || r != kNobody ||
            e != kNobody || s != kNobody || gr != kNoGroup || ge != kNoGroup || gs != kNoGroup ||
            getgroups(0, nullptr) != 0)
            cannotRestrict("uid " + std::to_string(e));
    }
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) cannotRestrict(why("PR_SET_NO_NEW_PRIVS"));
}

// The descriptor FreeXL opened on the memory file `fd`: another one on the same file.
int freexlDescriptor(int fd) {
    struct stat own {};
    if (fstat(fd, &own) != 0) return -1;
    for (int other = 0; other < 256; ++other) {
        struct stat st {};
        if (other != fd && fstat(other, &st) == 0 && st.st_dev == own.st_dev &&
            st.st_ino == own.st_ino)
            return other;
    }
    return -1;
}

Workbook readInChild(int out, std::string_view bytes, const Limits& limits,
                     const XlsChildHooks& hooks) {
    // A session of its own: no terminal of the caller's to push input into.
    setsid();
    nullStreams();
#ifndef RV_ADDRESS_SANITIZER  // its shadow memory takes more address space than any limit
    const rlim_t memory = addressSpace() + kChildMemory;
    const rlimit as{memory, memory};
    setrlimit(RLIMIT_AS, &as);
#endif
    const rlimit cpu{kChildCpuSeconds, kChildCpuSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
    const int fd = memfd_create("workbook.xls", MFD_CLOEXEC);
    if (fd < 0) damaged(std::strerror(errno));
    if (!writeAll(fd, bytes)) damaged(std::strerror(errno));
    keepOnly(fd, out);
    giveUpRights();
    if (hooks.unprivileged) hooks.unprivileged(out);
    ReadBudget budget(limits);
    // Reopened through /proc, which the child may do for its own descriptors as nobody too.
    return readWithFreexl("/proc/self/fd/" + std::to_string(fd), budget, [&] {
        if (!enterXlsSandbox(freexlDescriptor(fd), out))
            cannotRestrict("the system refused the seccomp filter");
        if (hooks.sandboxed) hooks.sandboxed(out);
    });
}

[[noreturn]] void child(int out, std::string_view bytes, const Limits& limits,
                        const XlsChildHooks& hooks) {
    // Past the standard streams, which nullStreams puts onto /dev/null.
    if (out <= STDERR_FILENO) out = fcntl(out, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    std::string reply;
    int status = 0;
    try {
        reply = xlsReplyOf(readInChild(out, bytes, limits, hooks));
    } catch (const WorkbookError& e) {
        reply = xlsReplyOf(e);
    } catch (...) {
        status = 1;
    }
    writeAll(out, reply);
    _exit(status);
}

}  // namespace

std::string xlsReplyOf(const Workbook& book) {
    Writer w;
    w.bytes() += 'W';
    writeBook(w, book);
    return std::move(w.bytes());
}

std::string xlsReplyOf(const WorkbookError& error) {
    Writer w;
    w.bytes() += 'E';
    w.message(error.place());
    w.message(error.text());
    return std::move(w.bytes());
}

Workbook xlsReply(std::string_view reply, const Limits& limits) {
    if (reply.empty()) damagedReply();
    Reader r(reply.substr(1));
    if (reply[0] == 'E') {
        Message place = r.message();
        Message text = r.message();
        if (!r.done()) damagedReply();
        if (place.text[0] == '\0') throw WorkbookError(std::move(text));
        throw WorkbookError(std::move(place), std::move(text));
    }
    if (reply[0] != 'W') damagedReply();
    Workbook book = readBook(r, limits);
    if (!r.done()) damagedReply();
    return book;
}

Workbook readXls(std::string_view bytes, const Limits& limits) {
    return readXls(bytes, limits, {});
}

Workbook readXls(std::string_view bytes, const Limits& limits, const XlsChildHooks& hooks) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) damaged(std::strerror(errno));
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        damaged(std::strerror(errno));
    }
    if (pid == 0) {
        close(fds[0]);
        child(fds[1], bytes, limits, hooks);
    }
    close(fds[1]);
    std::string reply;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (reply.size() + static_cast<std::size_t>(n) > kMaxReply) {
            kill(pid, SIGKILL);
            break;
        }
        reply.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS)
        throw WorkbookError({JW_TR("jetwriter",
                                   "the Excel 97-2003 workbook (.xls) made its reader attempt a "
                                   "system call that reading a file never needs, and the reader "
                                   "was stopped: the file is damaged or made to harm; open it in "
                                   "the spreadsheet and save it again"),
                             {}});
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || reply.empty()) {
        // An encrypted .xlsx is a compound file too, holding its package encrypted.
        if (holdsUtf16(bytes, "EncryptedPackage")) passwordProtected();
        throw WorkbookError(
            {JW_TR("jetwriter",
                   "the Excel 97-2003 workbook (.xls) could not be read within %1 "
                   "MiB and %2 seconds: it is damaged or made to harm; open it in "
                   "the spreadsheet and save it again"),
             {std::to_string(kChildMemory >> 20), std::to_string(kChildCpuSeconds)}});
    }
    // FreeXL finds no workbook in an encrypted .xlsx; that is a password, not damage.
    if (reply[0] == 'E' && holdsUtf16(bytes, "EncryptedPackage")) passwordProtected();
    return xlsReply(reply, limits);
}

}  // namespace workbook
