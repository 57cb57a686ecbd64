// SPDX-License-Identifier: GPL-3.0-or-later
// The record as pages to sign, on A4: the exam's title and date, the figures of the
// session with a histogram of the final grades, the table of candidates, the annex of
// problems and the space for the tribunal's signatures. The same pages go to a PDF
// file and to a printer.
#pragma once

#include "core/record/record.h"

#include <QByteArray>

class QPagedPaintDevice;

namespace record_pages {

// Paints every page on `device`, which is already set to A4; the candidates are
// taken in `order`.
void paint(QPagedPaintDevice &device, const record::Record &record, record::Order order);

// The record as a PDF file's bytes.
QByteArray pdf(const record::Record &record, record::Order order);

} // namespace record_pages
