#pragma once

#include <QString>

#include <optional>

// Where setup's trainer's password comes from when it is not on the command line, where `ps`
// shows it to every user: a file the technician wrote, or a prompt that does not echo.
namespace station {

// Longest line taken as a password, far above the few digits the trainer's field takes: a
// longer one is refused whole rather than cut.
inline constexpr qsizetype kPasswordLineLimit = 256;

// The first line of the file at path, without its line end; nothing when the file cannot be
// read or holds no password, with the reason (never the file's text) in `error`. A link is not
// followed: root reads what the path names.
std::optional<QString> readPasswordFile(const QString& path, QString& error);

enum class HiddenLine { Typed, TooLong, Ended };

// One line typed on the terminal at stdin, not shown, after `prompt` on stderr; its line end
// taken off. A line over kPasswordLineLimit bytes is read to its end and refused whole, so
// nothing of it is left for the next read. The echo is back on every way out: on SIGINT,
// SIGTERM, SIGHUP or SIGQUIT meanwhile it is restored, then the signal ends the process as it
// would have.
HiddenLine readHiddenLine(const QString& prompt, QString& line);

}  // namespace station
