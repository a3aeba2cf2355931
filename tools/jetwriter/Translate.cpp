/*
 * Turns message keys into the technician's language through Qt's translator and fills in their
 * %1-style arguments with jetwrite::format. installTranslations loads the Russian catalogue only
 * for a Russian locale. Until a catalogue is installed, or when loading fails,
 * QCoreApplication::translate gives the English key back, so every function here also works
 * untranslated. Errno values become short translated phrases, and unknown ones keep their number
 * and the C library's text.
 */
#include "Translate.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace jetwriter {
namespace {

using jetwrite::format;
using jetwrite::kTextContext;

bool russianLocale() {
    // The first variable that is set and non-empty decides: LC_ALL=C with LANG=ru_RU is not
    // Russian. Only the first two characters, "ru", are compared.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return std::strncmp(value, "ru", 2) == 0;
    }
    return false;
}

}  // namespace

std::unique_ptr<QTranslator> installTranslations() {
    if (!russianLocale()) return nullptr;
    auto translator = std::make_unique<QTranslator>();
    // A catalogue that fails to load is not installed, so the texts stay in English.
    if (!translator->load(QStringLiteral(":/i18n/rulevion-jetwriter_ru.qm"))) return nullptr;
    // The installed translator is the object returned here, so the caller must keep it alive for
    // as long as texts are translated.
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

std::string translated(const char* text, const std::vector<std::string>& args) {
    // Translation comes before the arguments are filled in, so the arguments themselves are never
    // translated.
    return format(QCoreApplication::translate(kTextContext, text).toStdString(), args);
}

std::string systemErrorText(int err) {
    switch (err) {
        case ENOENT: return translated(JW_TR("jetwriter", "there is no such file or folder"));
        case EACCES:
        // Both errno values give one phrase, since the technician's remedy is the same.
        case EPERM: return translated(JW_TR("jetwriter", "permission denied"));
        case ENOSPC: return translated(JW_TR("jetwriter", "no space left on the device"));
        case EDQUOT: return translated(JW_TR("jetwriter", "the disk quota is used up"));
        case EROFS: return translated(JW_TR("jetwriter", "the file system is read-only"));
        case EISDIR: return translated(JW_TR("jetwriter", "it is a folder"));
        case ENOTDIR: return translated(JW_TR("jetwriter", "a part of the path is not a folder"));
        case ENAMETOOLONG: return translated(JW_TR("jetwriter", "the name is too long"));
        case EIO: return translated(JW_TR("jetwriter", "input/output error"));
        default:
            // Any other errno keeps its number and strerror's text, which comes from the C library
            // and is not translated here.
            return translated(JW_TR("jetwriter", "system error %1 (%2)"),
                              {std::to_string(err), std::strerror(err)});
    }
}

std::string translatedError(const jetwrite::Error& e) {
    std::string text = translated(e.text());
    // A system error of 0 means none, so no ": ..." part is added.
    if (e.systemError()) text += ": " + systemErrorText(e.systemError());
    return text;
}

std::string translatedCount(const char* text, std::size_t count,
                            const std::vector<std::string>& args) {
    // The count goes to translate as n, which picks the plural form and replaces %n; the %1-style
    // arguments are filled in afterwards.
    return format(QCoreApplication::translate(kTextContext, text, nullptr, static_cast<int>(count))
                      .toStdString(),
                  args);
}

std::string translated(const jetwrite::Message& m) {
    return translated(m.text, m.args);
}

}  // namespace jetwriter
