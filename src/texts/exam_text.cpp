// SPDX-License-Identifier: GPL-3.0-or-later
#include "texts/exam_text.h"
