#pragma once

#include <cstddef>
#include <string>

#include "Error.h"
#include "Message.h"

namespace classlist {

// A class-list problem, with the line (1-based, physical lines of the file) and the column
// (1-based; 0 when the whole line is meant). what() gives "line L, column C (Name): problem" in
// English; the tool translates where() and problemText() instead.
class CsvError : public jetwrite::Error {
public:
    CsvError(std::size_t line, std::size_t column, std::string columnName,
             jetwrite::Message problem);

    std::size_t line() const { return line_; }
    std::size_t column() const { return column_; }
    const std::string& columnName() const { return columnName_; }
    // The problem in English.
    std::string problem() const { return jetwrite::english(problem_); }
    const jetwrite::Message& problemText() const { return problem_; }
    // "line L, column C (Name)", or less when the column or its name is not known.
    jetwrite::Message where() const;

private:
    std::size_t line_;
    std::size_t column_;
    std::string columnName_;
    jetwrite::Message problem_;
};

}  // namespace classlist
