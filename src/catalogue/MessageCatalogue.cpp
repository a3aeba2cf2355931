/*
 * Holds every text the program shows, in two tables keyed by SlotId and TextId, each entry also
 * carrying a name. The MessageCatalogue object converts the caption and every slot text to CP1251
 * once, on the first call to catalogue(). messageText converts a TextId's text afresh on each
 * call. The name lookups map names back to keys and give an empty optional for a name not listed,
 * and the name lists return names in table order.
 */
#include "MessageCatalogue.h"

#include "Cp1251.h"

#include <string_view>

namespace catalogue {

namespace {

// Every text of the program, written here in UTF-8 and handed out as CP1251.
// Blanks at either end and the number of line feeds are part of each text.
constexpr std::string_view kCaption = "Сообщение программы \"Рулевион\"";

// One row of a table: the key code asks for, a name to look it up by, and the text in UTF-8.
template <class Id>
struct Entry {
    Id key;
    std::string_view name;  // as the help document's source quotes the text
    std::string_view utf8;
};

// These are the texts the constructor copies into slotTexts. A key added to SlotId but left out of
// this table is never filled there.
constexpr Entry<SlotId> kSlots[] = {
    {catalogue::kNoDatabaseFile, "NoDatabaseFile",
     "ОШИБКА\n\nПрограмма не может найти файл базы данных по следующему пути:      \n\n"},
    {catalogue::kCannotOpenDatabase, "CannotOpenDatabase",
     "ОШИБКА\n\nПрограмма не может открыть базу данных, размещенную по следующему пути:      \n\n"},
    {catalogue::kNoStudentsTable, "NoStudentsTable",
     "ОШИБКА\n\nПрограмма не может найти таблицу курсантов в базе данных.      "},
    {catalogue::kStudentNotFound, "StudentNotFound",
     "Зачетная книжка не найдена в базе данных."
     "\n\n\nПРЕДУПРЕЖДЕНИЕ\n\n"
     "Если Вы перейдете к ездовым упражнениям, не введя корректный номер зачетной книжки, то "
     "результаты упражнения не будут внесены в базу данных, а выполнение упражнения не будет "
     "засчитано."},
    {catalogue::kCannotCreateRecord, "CannotCreateRecord",
     "ОШИБКА\n\nПрограмма не может открыть для записи файл \"db1.out\".   "},
    {catalogue::kCannotWriteRecord, "CannotWriteRecord",
     "ОШИБКА\n\nПрограмма не может сделать запись в файл \"db1.out\".   "},
    {catalogue::kCannotOpenStudents, "CannotOpenStudents",
     "ОШИБКА\n\nПрограмма не может открыть таблицу курсантов в базе данных.      "},
    {catalogue::kCannotOpenMonitor, "CannotOpenMonitor",
     "ОШИБКА\n\nПрограмма не может открыть для чтения следующий файл:    \n\n"},
    {catalogue::kCannotReadMonitor, "CannotReadMonitor",
     "ОШИБКА\n\nПрограмма не может прочитать следующий файл:    \n\n"},
    {catalogue::kWrongMonitor, "WrongMonitor",
     "ОШИБКА\n\nСледующий файл имеет неправильную структуру:    \n\n"},
    {catalogue::kDrivingQuestion, "DrivingQuestion",
     "ПРЕДУПРЕЖДЕНИЕ\n\nВы ввели информацию в поле зачетной книжки, но не нажали клавишу  "
     "\"OK\",  поэтому результаты упражнения не будут занесены в базу данных, а упражнение "
     "будет считаться невыполненным.\n\nВы действительно хотите перейти к ездовым "
     "упражнениям?"},
};

// These texts are converted only on request through messageText. kBoxTitle reuses kCaption, the
// same text the constructor stores as caption.
constexpr Entry<TextId> kTexts[] = {
    {catalogue::kBoxTitle, "BoxTitle", kCaption},
    {catalogue::kExitCaption, "ExitCaption", "В Ы Х О Д"},
    {catalogue::kTrainerCaption, "TrainerCaption", "Т р е н е р"},
    {catalogue::kHelpCaption, "HelpCaption", "П о м о щ ь"},
    {catalogue::kCannotCreateHandOff, "CannotCreateHandOff",
     "Программа не может создать файл на диске.\n\nПри работе в Vista или Windows7 стартуйте "
     "программу от имени администратора (кликните иконку правой клавишей мышки и выберите эту "
     "опцию или установите флажок в панели Свойства/Совместимость)."},
    {catalogue::kReturnCaption, "ReturnCaption", "В о з в р а т"},
    {catalogue::kCancelCaption, "CancelCaption", "Отмена"},
    {catalogue::kOkCaption, "OkCaption", "ОК"},  // Cyrillic letters
    {catalogue::kPasswordTitle, "PasswordTitle", "Ввод пароля тренера"},
    {catalogue::kPasswordPrompt, "PasswordPrompt", "Пожалуйста, введите пароль:"},
    {catalogue::kWrongPassword, "WrongPassword", "Пароль неправильный"},
    {catalogue::kCannotOpenPasswordFile, "CannotOpenPasswordFile",
     "ОШИБКА\nПрограмма не может открыть для чтения файл \"vdmdat01.bin\".   "},
    {catalogue::kCannotReadPasswordFile, "CannotReadPasswordFile",
     "ОШИБКА\nПрограмма не может прочитать файл \"vdmdat01.bin\".   "},
    {catalogue::kBrokenPasswordFile, "BrokenPasswordFile",
     "ОШИБКА\nНарушена структура файла \"vdmdat01.bin\".   "},
    {catalogue::kCannotOpenHandOff, "CannotOpenHandOff",
     "ОШИБКА\nПрограмма не может открыть для записи файл \"vdm_out.txt\".   "},
    {catalogue::kCannotWriteHandOff, "CannotWriteHandOff",
     "ОШИБКА\nПрограмма не может сделать запись в файл \"vdm_out.txt\".   "},
    {catalogue::kRecordBookPrompt, "RecordBookPrompt", " Введите № зачетки:"},
    {catalogue::kSignedInLabel, "SignedInLabel", " Вход для курсанта:"},
    {catalogue::kDrivingCaption, "DrivingCaption", "Ездовые упражнения"},
    {catalogue::kLayoutCaption, "LayoutCaption", "Раскладка:"},
    {catalogue::kLayoutRussian, "LayoutRussian", "РУС"},
    {catalogue::kLayoutLatin, "LayoutLatin", "ЛАТ"},
    {catalogue::kHelpCloseCaption, "HelpCloseCaption", "Закрыть (Esc)"},
    {catalogue::kCannotOpenHelp, "CannotOpenHelp",
     "Программа не может открыть документ помощи \"vdm03.pdf\".\n\n"
     "Позовите инструктора."},
    {catalogue::kTrainerFailed, "TrainerFailed",
     "Программа тренера не запустилась или завершилась с ошибкой.\n\n"
     "Причина записана в журнал станции: rulevion-station log.\n"
     "Проверка станции: rulevion-station check."},
    {catalogue::kExercisesFailed, "ExercisesFailed",
     "Ездовые упражнения не запустились или завершились с ошибкой.\n\n"
     "Позовите инструктора."},
    {catalogue::kRetryHint, "RetryHint", "Чтобы войти заново, нажмите «В о з в р а т»"},
};

}  // namespace

MessageCatalogue::MessageCatalogue() : caption(text::fromUtf8(kCaption)) {
    // Assignment by key means a key listed twice in kSlots keeps the later text.
    for (const auto& e : kSlots) slotTexts[e.key] = text::fromUtf8(e.utf8);
}

const MessageCatalogue& catalogue() {
    // A function-local static is built once, on the first call; C++ makes any concurrent first
    // calls wait for that construction.
    static const MessageCatalogue instance;
    return instance;
}

namespace {
template <class Id, std::size_t N>
std::optional<Id> keyNamed(const Entry<Id> (&entries)[N], std::string_view name) {
    for (const auto& e : entries)
        if (e.name == name) return e.key;
    return std::nullopt;
}
}  // namespace

std::optional<SlotId> slotNamed(std::string_view name) {
    return keyNamed(kSlots, name);
}

std::optional<TextId> textIdNamed(std::string_view name) {
    return keyNamed(kTexts, name);
}

// Names come back in table order, one per entry.
std::vector<std::string_view> slotNames() {
    std::vector<std::string_view> names;
    for (const auto& e : kSlots) names.push_back(e.name);
    return names;
}

std::vector<std::string_view> textNames() {
    std::vector<std::string_view> names;
    for (const auto& e : kTexts) names.push_back(e.name);
    return names;
}

// The text is converted on every call. An id missing from kTexts gives an empty string, which
// cannot be told apart from an empty text.
std::string messageText(TextId id) {
    for (const auto& e : kTexts)
        if (e.key == id) return text::fromUtf8(e.utf8);
    return {};
}

}  // namespace catalogue
