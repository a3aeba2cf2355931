/*
 * Expands %1..%9 place holders into message text. It also builds the English what() text of an
 * Error from a Message, and appends the system error's text when one is given.
 */
#include "Message.h"

#include <cstring>

#include "Error.h"

namespace jetwrite {

std::string format(const std::string& text, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a digit from 1 to 9 after '%' counts, so "%0" and a trailing '%' are copied as they
        // are. With one argument, "%10" gives that argument followed by "0".
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string english(const Message& m) {
    return format(m.text, m.args);
}

Error::Error(const std::string& english) : std::runtime_error(english), text_{"%1", {english}} {}

Error::Error(Message text, int systemError)
    : std::runtime_error(english(text) +
                         (systemError ? std::string(": ") + std::strerror(systemError) : "")),
      text_(std::move(text)),
      systemError_(systemError) {}

}  // namespace jetwrite
