/*
 * Declares readers that build a Workbook from a zip's parts within a ReadBudget.
 */
#pragma once

#include "Workbook.h"
#include "Xls.h"
#include "ZipParts.h"

namespace workbook {

Workbook readXlsx(ZipParts& zip, ReadBudget& budget);
Workbook readOds(ZipParts& zip, ReadBudget& budget);

}  // namespace workbook
