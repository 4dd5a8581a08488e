#include "controls/paint/MessageBoxRules.h"

namespace MessageBoxRules {

HeaderBody Split(const QString& text, const QString& caption)
{
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    if (lf >= 1)
        return {text.left(lf), text.mid(lf + 1)};
    return {caption, text};
}

ButtonSet Buttons(unsigned type)
{
    const ButtonSpec hidden138{false, QStringLiteral("Cancel"), kThirdButtonId};
    const ButtonSpec hidden2{false, QStringLiteral("Cancel"), kCancel};
    switch (type & 0xFu) {
    case kTypeOkCancel:
        return {hidden138, {true, QStringLiteral("&Cancel"), kCancel}, {true, QStringLiteral("&Ok"), kOk}};
    case kTypeAbortRetryIgnore:
        return {{true, QStringLiteral("&Retry"), kRetry}, {true, QStringLiteral("&Abort"), kAbort},
                {true, QStringLiteral("&Ignore"), kIgnore}};
    case kTypeYesNoCancel:
        return {{true, QStringLiteral("&Cancel"), kCancel}, {true, QStringLiteral("&No"), kNo},
                {true, QStringLiteral("&Yes"), kYes}};
    case kTypeYesNo:
        return {hidden138, {true, QStringLiteral("&No"), kNo}, {true, QStringLiteral("&Yes"), kYes}};
    case kTypeRetryCancel:
        return {hidden138, {true, QStringLiteral("&Cancel"), kCancel}, {true, QStringLiteral("&Retry"), kRetry}};
    default:
        return {hidden138, hidden2, {true, QStringLiteral("OK"), kOk}};
    }
}

}  // namespace MessageBoxRules
