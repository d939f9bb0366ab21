// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FailureExplanations.h"

#include "about/SystemTexts.h"
#include "platform/PlatformFailure.h"

// Matches the first line of a failure text against three known texts and returns a longer
// explanation for the one that fits. The known texts are fetched from SystemText and
// PlatformFailure rather than copied here, and the match is exact: a single extra word on the
// first line means no explanation.
std::optional<QString> explanationOf(const QString& failure)
{
    // A report may carry more lines after the failure's own words.
    const QString words = failure.section(QLatin1Char('\n'), 0, 0);
    if (words == SystemText::noReply())
        return QStringLiteral("(The calculator did not answer a checksum. Check the link cable "
                              "and that kelvane still runs, then start again.)");
    if (words == SystemText::wrongReply())
        return QStringLiteral("(The calculator answered a checksum with something other than "
                              "accept or reject: bytes were lost on the line or kelvane "
                              "stopped. Check the link cable, then start again; the blocks "
                              "accepted so far stay in the work file.)");
    // Compared by its description because only the text arrives here, not the PlatformFailure
    // itself.
    if (words == PlatformFailure::overflow().description())
        return QStringLiteral("(The work file holds a byte no accepted block can carry (its top "
                              "bit is clear): it is damaged or not a work file of this ROM. Dump "
                              "the calculator again.)");
    return std::nullopt;
}
