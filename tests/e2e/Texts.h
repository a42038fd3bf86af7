// The installer's texts that the scenarios expect, as code page 1251 bytes.
#pragma once

namespace e2e {

inline constexpr char kGameName[] = "\xC8\xE3\xF0\xE0";  // Игра
inline constexpr char kDemoName[] = "\xC4\xE5\xEC\xEE-\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0";  // Демо-программа
inline constexpr char kProgramFilesGame[] = "C:\\Program Files\\\xC8\xE3\xF0\xE0";  // C:\Program Files\Игра
// Не обнаружен файл с данными.
inline constexpr char kNoDataFile[] =
    "\xCD\xE5 \xEE\xE1\xED\xE0\xF0\xF3\xE6\xE5\xED \xF4\xE0\xE9\xEB \xF1 \xE4\xE0\xED\xED\xFB\xEC\xE8.";
// Неверная сигнатура архива
inline constexpr char kBadSignature[] =
    "\xCD\xE5\xE2\xE5\xF0\xED\xE0\xFF \xF1\xE8\xE3\xED\xE0\xF2\xF3\xF0\xE0 \xE0\xF0\xF5\xE8\xE2\xE0";
// Ошибка иницилизации архива. (the report adds the dot)
inline constexpr char kArchiveInitFailed[] =
    "\xCE\xF8\xE8\xE1\xEA\xE0 \xE8\xED\xE8\xF6\xE8\xEB\xE8\xE7\xE0\xF6\xE8\xE8 \xE0\xF0\xF5\xE8\xE2\xE0.";
// Невозможно создать каталог
inline constexpr char kCannotCreateFolder[] =
    "\xCD\xE5\xE2\xEE\xE7\xEC\xEE\xE6\xED\xEE \xF1\xEE\xE7\xE4\xE0\xF2\xFC \xEA\xE0\xF2\xE0\xEB\xEE\xE3";

inline constexpr char kAppTitle[] = "Setup";  // from Setup.exe; also the design caption
inline constexpr char kWarningCaption[] = "Warning";

}  // namespace e2e
