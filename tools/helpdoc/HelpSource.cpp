/*
 * Expands {{...}} placeholders in a help source into HTML made from the program's CP1251 message
 * texts. expandMessages walks the matches in order, asks lookUp for the text each one names
 * ("caption", "text NAME" or "slot NAME"), and copies the source between matches unchanged. toHtml
 * turns each found text into UTF-8, trims it, escapes it and marks its line breaks. An unknown or
 * empty name, or a "{{" left in the result, fails the whole expansion with *error set and *html
 * untouched.
 */
#include "HelpSource.h"

#include "Cp1251.h"
#include "MessageCatalogue.h"

#include <QRegularExpression>

namespace helpdoc {
namespace {

// Only plain spaces are trimmed, so a final newline survives. Escaping comes before the newline
// replacement so that the inserted <br> stays markup: "  a<b\n" becomes "a&lt;b<br>".
QString toHtml(const std::string& cp1251Text) {
    QString text = QString::fromStdString(text::toUtf8(cp1251Text));
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && text[first] == u' ') ++first;
    while (end > first && text[end - 1] == u' ') --end;
    return text.mid(first, end - first).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

// The CP1251 text a placeholder names; false when it names none.
bool lookUp(const QString& name, std::string* text) {
    // Anchored and letters only: "text Foo" matches, while "text Foo1" or "text Foo bar" names
    // nothing.
    static const QRegularExpression named(QStringLiteral("^(slot|text) ([A-Za-z]+)$"));
    if (name == u"caption") {
        *text = catalogue::catalogue().caption;
        return true;
    }
    const QRegularExpressionMatch m = named.match(name);
    if (!m.hasMatch()) return false;
    const std::string key = m.captured(2).toStdString();
    if (m.captured(1) == u"text") {
        const std::optional<catalogue::TextId> id = catalogue::textIdNamed(key);
        if (!id) return false;
        *text = catalogue::messageText(*id);
    } else {
        const std::optional<catalogue::SlotId> slot = catalogue::slotNamed(key);
        if (!slot) return false;
        *text = catalogue::catalogue().slotTexts[*slot];
    }
    // A name whose text is empty is treated like an unknown name, so the help never silently shows
    // a blank.
    return !text->empty();
}

}  // namespace

bool expandMessages(const QString& source, QString* html, QString* error) {
    // The inner part may hold no braces, so "{{a{b}}" is not taken as a placeholder; its "{{"
    // stays in the output and is reported below as unclosed.
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{([^{}]*)\\}\\}"));
    QString out;
    qsizetype done = 0;
    for (auto it = placeholder.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        std::string text;
        // The name is trimmed, so "{{ caption }}" names the caption too.
        if (!lookUp(m.captured(1).trimmed(), &text)) {
            *error = QStringLiteral("no program text for %1").arg(m.captured(0));
            return false;
        }
        // The source between placeholders is already HTML and is copied as it is; only inserted
        // texts are escaped.
        out += QStringView(source).mid(done, m.capturedStart() - done);
        out += toHtml(text);
        done = m.capturedEnd();
    }
    out += QStringView(source).mid(done);
    // Catches an opening "{{" that never closed, or one whose name held a brace, and shows up to
    // 30 characters from it.
    if (const qsizetype at = out.indexOf(QStringLiteral("{{")); at >= 0) {
        *error = QStringLiteral("unclosed placeholder: %1").arg(out.mid(at, 30));
        return false;
    }
    *html = out;
    return true;
}

}  // namespace helpdoc
