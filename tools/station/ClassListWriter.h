#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The students database from a school's class list, made by rulevion-jetwriter. The list is a
// school's file and its parsers are large, so under root the writer runs as nobody, in a session
// of its own, on a copy of the list in a private folder; root reads back only the result.
namespace station {

// Longest database read back: far above a school's thousands of students.
inline constexpr qint64 kDatabaseLimit = qint64{512} << 20;

struct WrittenDatabase {
    std::optional<QByteArray> bytes;  // nothing: `error` says why
    QString error;                    // empty when the writer said why itself (on stderr)
};

// Runs `writer` (`students LIST OUT`) on the list at `list`, which is not followed if it is a
// link. The database is dated by the list's time, so the same list gives the same bytes. The
// writer's messages reach this process's stdout and stderr.
WrittenDatabase writeStudentsDatabase(const QString& writer, const QString& list);

}  // namespace station
