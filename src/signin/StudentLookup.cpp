/*
 * Finds the student who is signing in. The monitor file picks the database path, which is then
 * mapped to the host. The database, table definition and recordset are opened into the caller's
 * DatabaseObjects, and the recordset is searched for the typed record-book number. Each failure is
 * thrown as a Failure and caught once in lookUpStudent, which turns it into a Failed result.
 * Engine errors met while opening or searching are collected in the result for the caller to show.
 */
#include "StudentLookup.h"

#include "CaseFold.h"
#include "Cp1251.h"
#include "Drives.h"
#include "Jet.h"
#include "MonitorFile.h"
#include "StationFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace signin {
namespace {

// Ends the lookup with the message of slot; thrown only inside lookUpStudent.
struct Failure {
    catalogue::SlotId slot;
    std::string appended;
};

// What a technician reads speaks his language: Russian under a Russian locale.
bool russianLocale() {
    // The first of these variables that is set and non-empty decides, so LC_ALL overrides LANG.
    // For example, with LC_ALL and LC_MESSAGES unset, LANG=ru_RU.UTF-8 gives Russian.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return std::strncmp(value, "ru", 2) == 0;
    }
    return false;
}

std::string databaseNotFoundLine(const std::string& searched) {
    return (russianLocale() ? "rulevion-menu: файл базы данных не найден: "
                            : "rulevion-menu: database file not found: ") +
           searched;
}

std::string chooseDatabasePath() {
    switch (readMonitorFile()) {
        // Only the two drive readings pick a path. Each failing reading names the monitor file in
        // its message.
        case MonitorReading::DriveD: return kDatabasePathD;
        case MonitorReading::DriveC: return kDatabasePathC;
        case MonitorReading::CannotOpen: throw Failure{catalogue::kCannotOpenMonitor, kMonitorFile};
        case MonitorReading::CannotRead: throw Failure{catalogue::kCannotReadMonitor, kMonitorFile};
        // A wrong structure falls out of the switch to the throw below, as would any value no case
        // names.
        case MonitorReading::WrongStructure: break;
    }
    throw Failure{catalogue::kWrongMonitor, kMonitorFile};
}

void checkDatabaseExists(LookupResult& result, const std::string& databasePath,
                         const fs::path& file) {
    // The file is only opened and closed here, to test that it can be opened; the engine opens it
    // afterwards.
    std::FILE* f = stationfolder::openStationFile(file.c_str(), "rb");
    if (!f) {
        // The box names the Windows path; the technician needs the folder that was searched.
        result.stderrLine = databaseNotFoundLine(file.string());
        throw Failure{catalogue::kNoDatabaseFile, databasePath};
    }
    std::fclose(f);
}

template <class Open>
void guardedOpen(LookupResult& result, Open open) {
    try {
        open();
    } catch (const jet::Error& error) {
        result.engineErrors.push_back(error.description());
    }
}

void openDatabaseObjects(LookupResult& result, DatabaseObjects& db, const std::string& databasePath,
                         const fs::path& file) {
    // Objects left from an earlier lookup are closed and freed first. The recordset and table
    // definition are both built on the new database, so it is made before them.
    db.release();
    db.database = std::make_unique<jet::Database>();
    db.recordset = std::make_unique<jet::Recordset>(*db.database);
    db.tableDef = std::make_unique<jet::TableDef>(*db.database);

    // Each open needs the one before it to have succeeded: the table definition needs the
    // database, and the recordset needs the table definition.
    guardedOpen(result, [&] { db.database->open(file.string()); });
    if (!db.database->isOpen()) throw Failure{catalogue::kCannotOpenDatabase, databasePath};
    guardedOpen(result, [&] { db.tableDef->open(kStudentsTable); });
    if (!db.tableDef->isOpen()) throw Failure{catalogue::kNoStudentsTable, {}};
    guardedOpen(result, [&] { db.recordset->open(*db.tableDef, studentColumns()); });
    if (!db.recordset->isOpen()) throw Failure{catalogue::kCannotOpenStudents, {}};
}

// A value of the other kind than the column should hold reads as empty text or 0.
std::string text(jet::Recordset& records, const char* column) {
    jet::FieldValue value = records.value(column);
    // A Long in StName, for example, reads as empty text.
    return value.kind == jet::FieldValue::Kind::Text ? std::move(value.text) : std::string();
}

std::int32_t number(jet::Recordset& records, const char* column) {
    const jet::FieldValue value = records.value(column);
    return value.kind == jet::FieldValue::Kind::Long ? value.number : 0;
}

// Leaves the recordset on the first record whose number equals the typed one ignoring letter
// case; false when there is none.
bool scanForStudent(jet::Recordset& records, SignInState& state) {
    // An empty table counts as not found and returns before anything is cleared, so the earlier
    // student fields stay as they were.
    if (records.recordCount() < 1) return false;
    state.StBook.clear();
    state.StName.clear();
    state.StNum.clear();
    state.GrNum.clear();
    state.StCount = 0;
    state.GrCount = 0;
    records.moveFirst();
    if (records.isEof() || records.isBof()) return false;
    // The reader compares the numbers itself; the recordset stops on the match, or on the last
    // record, whose number was compared last.
    const bool found = records.findNext("StBook", state.recordBookText);
    // StBook is read whether or not a match was found, so after a miss it holds the last record's
    // number.
    state.StBook = text(records, "StBook");
    return found;
}

void readStudent(jet::Recordset& records, SignInState& state) {
    state.StName = text(records, "StName");
    state.StNum = text(records, "StNum");
    state.GrNum = text(records, "GrNum");
    state.StCount = number(records, "StCount");
    state.GrCount = number(records, "GrCount");
}

bool findStudent(LookupResult& result, jet::Recordset& records, SignInState& state) {
    try {
        if (!scanForStudent(records, state)) return false;
        readStudent(records, state);
        return true;
    } catch (const jet::Error& error) {
        // An engine error while searching or reading is recorded and becomes the
        // cannot-open-students failure, so Found is never reported with half the columns read.
        result.engineErrors.push_back(error.description());
        throw Failure{catalogue::kCannotOpenStudents, {}};
    }
}

}  // namespace

DatabaseObjects::DatabaseObjects() = default;

DatabaseObjects::~DatabaseObjects() {
    release();
}

void DatabaseObjects::release() {
    // Each object is closed only when it exists and is open, so release may be called again on
    // objects already released.
    if (tableDef && tableDef->isOpen()) tableDef->close();
    tableDef.reset();
    if (recordset && recordset->isOpen()) recordset->close();
    recordset.reset();
    if (database && database->isOpen()) database->close();
    database.reset();
}

bool isBlankEntry(const std::string& text) {
    // An empty entry counts as blank, since all_of holds over no characters.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\0'; });
}

LookupResult lookUpStudent(SignInState& state, DatabaseObjects& db) {
    LookupResult result;
    try {
        const std::string databasePath = chooseDatabasePath();
        const fs::path file = hostPath(databasePath);
        checkDatabaseExists(result, databasePath, file);
        openDatabaseObjects(result, db, databasePath, file);
        result.end = findStudent(result, *db.recordset, state) ? LookupResult::End::Found
                                                               : LookupResult::End::NotFound;
    } catch (Failure& failure) {
        result.end = LookupResult::End::Failed;
        result.failure = failure.slot;
        result.appended = std::move(failure.appended);
    }
    return result;
}

std::string signedInEntry(const SignInState& state) {
    // The literal parts are written as UTF-8 and converted, so the whole entry text is CP1251 like
    // the student's columns.
    return state.StName + text::fromUtf8("  (№") + state.StNum +
           text::fromUtf8(" в группе \"") + state.GrNum + "\")";
}

}  // namespace signin
