#pragma once
// The message box's text split and button sets, by the platform's message-box type bits.
#include <QSize>
#include <QString>

#include <functional>

namespace MessageBoxRules {

// Result ids of the buttons.
enum : int { kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };
// Types (low four bits) and the flag that silences the beep.
enum : unsigned { kTypeOk = 0, kTypeOkCancel = 1, kTypeAbortRetryIgnore = 2, kTypeYesNoCancel = 3,
                  kTypeYesNo = 4, kTypeRetryCancel = 5, kIconError = 0x10, kIconQuestion = 0x20,
                  kIconWarning = 0x30, kIconInformation = 0x40, kNoBeep = 0x20000000u };
// Control ids of the box.
enum : int { kHeaderId = 205, kBodyId = 209, kThirdButtonId = 138 };

struct HeaderBody {
    QString header;
    QString body;
};
// The header is the text before the first line feed when it stands at index 1 or later (a carriage
// return before it stays at the header's end) and the body the text after it; otherwise the header is
// the caption and the body the whole text.
HeaderBody Split(const QString& text, const QString& caption);

struct ButtonSpec {
    bool shown;
    QString text;
    int id;
};
struct ButtonSet {
    ButtonSpec third;   // resource button 138, leftmost
    ButtonSpec second;  // resource button 2, middle
    ButtonSpec first;   // resource button 1, right, default
};
// The final state of the three buttons for a type (type & 0xF; 0 and 6..15 show only "OK").
ButtonSet Buttons(unsigned type);

// How the box grows so that its body shows the whole text. The body widens to the text's longest line
// and then grows in height to the wrapped text, while the whole box stays within `room` (the part of the
// screen a box may take); a text taller than that scrolls inside the body.
struct BodyFit {
    int extraWidth = 0;
    int extraHeight = 0;
    bool scroll = false;
};
// `body` and `box`: the template's sizes; `longestLine`: the widest line's width in pixels;
// `heightForWidth`: the wrapped text's height at a body width.
BodyFit FitBody(QSize body, QSize box, int longestLine, const std::function<int(int)>& heightForWidth, QSize room);

}  // namespace MessageBoxRules
