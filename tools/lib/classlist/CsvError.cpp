/*
 * Builds the location part of a class-list error and joins it with the problem into the English
 * text that what() returns, keeping line, column, name and problem apart for translation.
 */
#include "CsvError.h"

namespace classlist {
namespace {

using jetwrite::Message;

// Column 0 means the whole line, so only the line is given; a column without a name gives its
// number alone.
Message whereOf(std::size_t line, std::size_t column, const std::string& name) {
    const std::string l = std::to_string(line);
    if (column == 0) return {JW_TR("jetwriter", "line %1"), {l}};
    const std::string c = std::to_string(column);
    if (name.empty()) return {JW_TR("jetwriter", "line %1, column %2"), {l, c}};
    return {JW_TR("jetwriter", "line %1, column %2 (%3)"), {l, c, name}};
}

}  // namespace

CsvError::CsvError(std::size_t line, std::size_t column, std::string columnName, Message problem)
    : jetwrite::Error(jetwrite::english(whereOf(line, column, columnName)) + ": " +
                       jetwrite::english(problem)),
      line_(line),
      column_(column),
      columnName_(std::move(columnName)),
      problem_(std::move(problem)) {}

Message CsvError::where() const {
    return whereOf(line_, column_, columnName_);
}

}  // namespace classlist
