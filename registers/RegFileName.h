// Register file names. A register is one dBase file per month named
//   prefix YY MM N .dbf
// prefix "SOBES" (allowance up to 1.5 years) or "MBENF" (maternity), YY the year less 2000, MM
// the month 01..12, N the register file's number (0 for the files the program creates):
// "SOBES08030.dbf" is the allowance register of March 2008.
#pragma once

#include <string_view>

#include "framework/base/System.h"

// The two kinds the new-register dialog offers, in its order.
enum class TRegKind { Allowance, Maternity };

// The name prefixes.
inline constexpr std::string_view kAllowancePrefix = "SOBES";
inline constexpr std::string_view kMaternityPrefix = "MBENF";

// Filters of the open dialog: description, '|', mask, '|'.
inline constexpr std::string_view kAllowanceFilter = "Реестр получателей до 1.5 лет|sobes?????.dbf|"_sv;
inline constexpr std::string_view kMaternityFilter =
    "Реестры получателей материнских пособий|MBENF?????.dbf|"_sv;
inline constexpr std::string_view kMaternityXmlFilter =
    "Реестры получателей материнских пособий xml|MBENF?????.xml|"_sv;

// The message of a name that fails IsRegFileName (formatted with the name).
inline constexpr std::string_view kRegNameTemplateError =
    "Имя файла '%s' не соответствует шаблону 'sobesYYMMN.dbf',\r\nгде УУ - год, MM - месяц., N -номер реестра"_sv;

// The name of the register file the program creates for a kind, year and month: the directory
// (the program's base directory when blank; a relative one is taken from it), then the prefix,
// the year's last two digits, the month as two digits and "0.dbf". The year must lie in
// 2000..2099 and the month in 1..12, else EInvalidArgument.
AnsiString MakeRegFileName(const AnsiString& directory, TRegKind kind, int year, int month);

// True when the name part of fileName (after the last '/'), upper-cased, is a register name:
// 14 characters; "SOBES" or "MBENF"; characters 6 and 7 digits of a year of at least 07;
// characters 8 and 9 a month 01..12; character 10 a digit. The extension is not examined.
bool IsRegFileName(std::string_view fileName);

// The main window's page for a register file: 1 (allowance) when the upper-cased name part
// holds "SOBES", else 2 (maternity).
int RegPageOfFileName(std::string_view fileName);
