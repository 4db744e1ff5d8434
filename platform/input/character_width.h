// The columns a character takes at a terminal: 2 for East Asian wide and full-width characters
// (emoji among them), 0 for combining marks and other characters drawn over the one before,
// 1 for the rest. Control characters are not asked about: whoever shows them chooses a form.
#pragma once

int character_columns(char32_t code_point);
