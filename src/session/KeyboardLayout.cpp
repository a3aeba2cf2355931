/*
 * Reads the keyboard rules property, whose fields are separated by NUL bytes, into layout names
 * and options. It then picks the layout of a group by its index and builds the indicator line
 * shown to the user. That line adds the keys that switch groups when one of the options names a
 * known toggle.
 */
#include "KeyboardLayout.h"

#include "MessageCatalogue.h"

#include <cctype>
#include <utility>

namespace session {

namespace {

// Keeps empty parts and always returns at least one part. For example, "a,,b" gives a, "" and b;
// "a," gives a and ""; and "" gives a single empty part.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

KeyboardNames parseRulesNames(std::string_view property) {
    std::vector<std::string> fields = split(property, '\0');
    // Pads a short property to five fields so that indexes 2 and 4 exist. An empty layouts field
    // leaves no layouts at all rather than one empty name.
    fields.resize(5);
    KeyboardNames names;
    if (!fields[2].empty()) names.layouts = split(fields[2], ',');
    names.options = std::move(fields[4]);
    return names;
}

std::string layoutOfGroup(const KeyboardNames& names, int group) {
    // A group outside the list, negative numbers included, gives an empty name.
    if (group < 0 || static_cast<std::size_t>(group) >= names.layouts.size()) return {};
    return names.layouts[static_cast<std::size_t>(group)];
}

std::string switchKeys(std::string_view options) {
    static constexpr std::pair<std::string_view, std::string_view> kSwitches[] = {
        {"grp:alt_shift_toggle", "Alt+Shift"},   {"grp:lalt_lshift_toggle", "Alt+Shift"},
        {"grp:ctrl_shift_toggle", "Ctrl+Shift"}, {"grp:lctrl_lshift_toggle", "Ctrl+Shift"},
        {"grp:ctrl_alt_toggle", "Ctrl+Alt"},     {"grp:caps_toggle", "Caps Lock"},
        {"grp:win_space_toggle", "Win+Space"},   {"grp:alt_space_toggle", "Alt+Space"},
        {"grp:shifts_toggle", "Shift+Shift"},    {"grp:menu_toggle", "Menu"},
    };
    // The first option in property order that matches a table entry decides; options that match no
    // entry are skipped.
    for (const std::string& option : split(options, ','))
        for (const auto& [name, keys] : kSwitches)
            if (option == name) return std::string(keys);
    return {};
}

std::string indicatorText(const std::string& layout, const std::string& keys) {
    std::string shown;
    if (layout == "ru") {
        shown = catalogue::messageText(catalogue::kLayoutRussian);
    } else if (layout == "us" || layout == "gb") {
        shown = catalogue::messageText(catalogue::kLayoutLatin);
    } else {
        // Any other layout shows its code upper-cased byte by byte, so "de" shows as "DE".
        for (const char c : layout)
            shown += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::string line = catalogue::messageText(catalogue::kLayoutCaption) + " " + shown;
    if (!keys.empty()) line += " (" + keys + ")";
    return line;
}

}  // namespace session
