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

}  // namespace station
