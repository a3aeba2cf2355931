/*
 * Sets up a throwaway station for sign-in tests. It makes a temporary folder with a station
 * subfolder for the monitor file and a drives tree holding the database at its drive C: path.
 * VDM_DRIVES points at that tree while the object lives and gets its earlier value back on
 * destruction. Free helpers read test data through RV_TEST_DATA, press OK once with a judge whose
 * verdict is reported whether or not the process ends, and match the boxes shown against expected
 * catalogue slots.
 */
#include "Station.h"

#include "MessageCatalogue.h"

#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

// folder_ and drives_ can be built from dir_ here because dir_ is declared before them and so is
// constructed first.
Station::Station() : folder_(dir_ / "station"), drives_(dir_ / "drives") {
    fs::create_directories(folder_);
    fs::create_directories(databaseFile().parent_path());
    // The earlier value is saved before it is overwritten, so the destructor can restore it, or
    // unset the variable if it had none.
    if (const char* old = std::getenv("VDM_DRIVES")) previousDrives_ = old;
    setenv("VDM_DRIVES", drives_.c_str(), 1);
    // Every station starts with a monitor file; a test replaces it through monitor().
    monitor("monitor\r\nstation 01\r\n1\r\n");
}

Station::~Station() {
    if (previousDrives_)
        setenv("VDM_DRIVES", previousDrives_->c_str(), 1);
    else
        unsetenv("VDM_DRIVES");
}

fs::path Station::databaseFile() const {
    return drives_ / "c/dat_ulmo/as_dbase/trener/01/dbtrener.mdb";
}

void Station::monitor(const std::string& bytes) const {
    writeFile(folder_ / "__monitor.txt", bytes);
}

void Station::database(const std::string& bytes) const {
    fs::create_directories(databaseFile().parent_path());
    writeFile(databaseFile(), bytes);
}

void Station::databaseFrom(const std::string& dataFile) const {
    database(dataBytes(dataFile));
}

std::optional<std::string> Station::file(const std::string& name) const {
    const fs::path path = folder_ / name;
    // symlink_status describes a link itself rather than its target, so a dangling link still
    // counts as present and is reported by what it points to.
    const fs::file_status status = fs::symlink_status(path);
    if (!fs::exists(status)) return std::nullopt;
    // Never read through a link or a pipe: /dev/full and /dev/zero read without end.
    if (fs::is_symlink(status)) return "-> " + fs::read_symlink(path).string();
    if (fs::is_fifo(status)) return "<pipe>";
    if (fs::is_directory(status)) return "<folder>";
    return readFile(path);
}

void Station::openToEveryone() const {
    const auto all = fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all;
    // The walk runs from the database's folder up to and including dir_, because reaching the file
    // needs access to every folder on the way, e.g. 01, trener, as_dbase, dat_ulmo, c, drives,
    // then dir_.
    for (fs::path p = databaseFile().parent_path(); p != dir_.path().parent_path();
         p = p.parent_path())
        fs::permissions(p, all);
    fs::permissions(folder_, all);
}

std::string dataBytes(const std::string& relative) {
    const char* data = std::getenv("RV_TEST_DATA");
    // Fails loudly rather than reading a path relative to whatever the current directory is.
    if (!data) throw std::runtime_error("RV_TEST_DATA is not set; run the tests through ctest");
    return readFile(fs::path(data) / relative);
}

std::string pressOk(SignInRun& run, const std::string& typed,
                    const std::function<std::string(SignInRun&)>& judge) {
    run.view.entry = typed;
    // Set before the press, because a run that ends the process never comes back here; endProcess
    // calls this hook before ending the child, so the judge's verdict is still reported. The
    // captured references stay valid because the hook only runs inside onSignIn.
    run.services.onEnd = [&](int status) {
        run.ended = status;
        reportToParent(judge(run));
    };
    panel::onSignIn(run.services, run.view, run.state, run.db);
    return judge(run);
}

// A count that differs, a wrong slot text, a wrong appended text or a wrong engine flag returns a
// summary of all boxes shown; a right text with the wrong owner, title or type names the box by
// its index.
std::string compareBoxes(const SignInRun& run, const std::vector<Box>& expected) {
    const auto& boxes = run.services.boxes;
    std::string shown;
    for (const auto& box : boxes) {
        if (box.engine) {
            shown += "[engine box]";
            continue;
        }
        int slot = -1;
        for (int s = 0; s < catalogue::MessageCatalogue::kSlotCount; ++s) {
            const std::string& t = catalogue::catalogue().slotTexts[static_cast<std::size_t>(s)];
            // A slot matches when the box text starts with its non-empty text; the loop keeps the
            // last slot that matches, and -1 when none does.
            if (!t.empty() && box.text.rfind(t, 0) == 0) slot = s;
        }
        shown += "[slot " + std::to_string(slot) + "]";
    }
    if (boxes.size() != expected.size()) return "boxes shown: " + shown;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto& box = boxes[i];
        const Box& want = expected[i];
        if (want.slot == kEngineBox) {
            // An engine box is not checked against any catalogue text, only required to carry some
            // text.
            if (!box.engine || box.text.empty()) return "boxes shown: " + shown;
            continue;
        }
        if (box.engine || box.text != catalogue::catalogue().slotTexts[want.slot] + want.appended)
            return "boxes shown: " + shown;
        if (box.owner != &run.view.widget || box.title != catalogue::catalogue().caption ||
            box.type != ui::kBoxSignInError)
            return "box " + std::to_string(i) + " has the wrong owner, title or type";
    }
    return {};
}
