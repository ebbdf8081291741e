// ConstsEh: the control library's texts that users see (the grid's clipboard import, its search
// and its filter and sort lists), in code page 1251, each with its resource number.
#pragma once

#include <string_view>

#include "framework/base/System.h"

inline constexpr std::string_view SClearSelectedCellsEh = "Очистить выделенные ячейки?"_sv;       // 65194
inline constexpr std::string_view SInvalidTextFormatEh = "Неверный формат текста"_sv;             // 65195
inline constexpr std::string_view SInvalidVCLDBIFFormatEh = "Неверный формат VCLDBIF"_sv;         // 65196
inline constexpr std::string_view SErrorDuringInsertValueEh = "Ошибка при вставки значения:"_sv;  // 65197
inline constexpr std::string_view SIgnoreErrorEh = "Игнорировать ошибку?"_sv;                     // 65198
inline constexpr std::string_view SSearchStringNotFoundEh = "Строка \"%s\" не найдена."_sv;       // 65199
inline constexpr std::string_view SFilterBlanksEh = "(Пустые)"_sv;                                // 65168
inline constexpr std::string_view SFilterNotBlanksEh = "(Не пустые)"_sv;                          // 65169
inline constexpr std::string_view SFilterAllEh = "(Все)"_sv;                                      // 65170
inline constexpr std::string_view SFilterClearEh = "(Очистить фильтр)"_sv;                        // 65171
inline constexpr std::string_view SSortDescendingEh = "(Сортировка по убыванию)"_sv;              // 65172
inline constexpr std::string_view SSortAscendingEh = "(Сортировка по возрастанию)"_sv;            // 65173

// The text of a resource number above; "" for any other number.
std::string_view LoadStrEh(int Id);
