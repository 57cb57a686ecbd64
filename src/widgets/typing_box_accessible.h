// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers see of the typing box: an editable text with the candidate's
// typed text, told of each character the box takes. Installed once, it costs nothing
// while no assistive technology listens.
#pragma once

class QStringView;
class QWidget;

namespace typing_box_accessible {

// Makes Qt describe every TypingBox this way; may be called more than once.
void install();
// `typed` was appended to `box` at `position` (in the text as toPlainText gives it).
void tellInserted(QWidget *box, int position, QStringView typed);

} // namespace typing_box_accessible
