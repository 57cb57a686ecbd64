// SPDX-License-Identifier: GPL-3.0-or-later
// The record as pages to sign, on A4: the exam's title, its particulars and its rules,
// the figures of the session with a histogram of the final grades, the table of
// candidates ranked, the annex of the tribunal's decisions and of problems, and the
// place, date and space for the tribunal's signatures. Every page says "Página N de M"
// and has a box for the tribunal's initials. The same pages go to a PDF file and to a
// printer.
#pragma once

#include "core/record/record.h"
#include "core/record/tribunal_file.h"

#include <QByteArray>

class QPagedPaintDevice;

namespace record_pages {

// Paints every page on `device`, which is already set to A4; the candidates are
// taken in `order`.
void paint(QPagedPaintDevice &device, const record::Record &record, record::Order order,
           const tribunal_file::Particulars &particulars = {});

// The record as a PDF file's bytes.
QByteArray pdf(const record::Record &record, record::Order order,
               const tribunal_file::Particulars &particulars = {});

} // namespace record_pages
