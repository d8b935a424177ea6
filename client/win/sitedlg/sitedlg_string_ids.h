// The string ids of the sitedlg folder's texts. The rows are in sitedlg_strings.cpp, which the
// folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

// A forward declaration is enough to declare sitedlg_strings() below, which keeps ui/strings.h out
// of the files that need only the ids. A file that calls the function needs the full type and
// includes ui/strings.h itself, as the registration does.
struct string_row;

// The actions on active alarms and their dialogs.
constexpr unsigned IDS_ALARM_ACTIVE_REMOVE_FINISHED = 129;
// The text holds a %d for the limit, so it has to be formatted with a number before it is shown:
// with 500 it reads "Komentarz musi być krótszy niż 500 znaków".
constexpr unsigned IDS_ALARM_ACTIVE_COMMENT_TOO_LONG = 4794;
// Stands in the comment dialog's list of alarms when all finished alarms are removed at once and
// there are no single names to show.
constexpr unsigned IDS_ALARM_ACTIVE_ALL = 4795;
// A label within a line, not a whole line: it follows the alarm's name, as in "Kocioł,  czas
// rozpoczęcia:", and the time comes after it when the alarm has one.
constexpr unsigned IDS_ALARM_ACTIVE_BEGIN = 4796;

// The calibration certificates.
constexpr unsigned IDS_SITECAL_NO_TYPE = 61212;
// The calibration ids are not one run. These messages and the column titles further down
// interleave: 537 is here, 538 and 539 are columns, 540 is here again. Look in both blocks before
// taking a number that seems free.
constexpr unsigned IDS_SITECAL_BAD_SERIAL = 537;
constexpr unsigned IDS_SITECAL_BAD_DATE = 640;
constexpr unsigned IDS_SITECAL_BAD_MONTHS = 536;
constexpr unsigned IDS_SITECAL_EXISTS = 552;
constexpr unsigned IDS_SITECAL_EXPIRES_SOON = 540;
constexpr unsigned IDS_SITECAL_NO_CERTIFICATE = 541;
constexpr unsigned IDS_SITECAL_INVALID = 550;

// The server information dialog.
constexpr unsigned IDS_SITEINFO_CONNECTED = 1304;

// The relay's server list and the archive files.
constexpr unsigned IDS_RELAY_LIST_SERVER = 2106;
// The relay list's ids run from 2106 to 2110 and the archive's go straight on from 2111, so there
// is no room to add a relay column next to its neighbours.
constexpr unsigned IDS_RELAY_LIST_ADDRESS = 2107;
constexpr unsigned IDS_RELAY_LIST_VERSION = 2108;
constexpr unsigned IDS_RELAY_LIST_SYSTEM = 2109;
constexpr unsigned IDS_RELAY_LIST_COMPUTER = 2110;
constexpr unsigned IDS_ARCHIVE_COPY_NAME = 2111;
constexpr unsigned IDS_ARCHIVE_COPY_SIZE = 2112;
constexpr unsigned IDS_ARCHIVE_COPY_COPY = 2113;

// The levels of warnings and the titles, descriptions and advice of a site's warnings.
constexpr unsigned IDS_WARNING_TEXT_17 = 17;
// In this block the number in the name is the value itself, so the two have to change together.
// The numbers have gaps, and some of the gaps are taken: 22 to 25 belong to the disconnection
// notice below. A loop from the first id to the last would therefore meet texts of other dialogs.
constexpr unsigned IDS_WARNING_TEXT_18 = 18;
constexpr unsigned IDS_WARNING_TEXT_19 = 19;
constexpr unsigned IDS_WARNING_TEXT_21 = 21;
constexpr unsigned IDS_WARNING_TEXT_26 = 26;
constexpr unsigned IDS_WARNING_TEXT_28 = 28;
constexpr unsigned IDS_WARNING_TEXT_30 = 30;
constexpr unsigned IDS_WARNING_TEXT_31 = 31;
constexpr unsigned IDS_WARNING_TEXT_53 = 53;
constexpr unsigned IDS_WARNING_TEXT_162 = 162;
constexpr unsigned IDS_WARNING_TEXT_163 = 163;
constexpr unsigned IDS_WARNING_TEXT_165 = 165;
constexpr unsigned IDS_WARNING_TEXT_172 = 172;
constexpr unsigned IDS_WARNING_TEXT_173 = 173;
constexpr unsigned IDS_WARNING_TEXT_174 = 174;
// 542 to 547 are warnings, but both neighbours, 541 and 548, are calibration ids.
constexpr unsigned IDS_WARNING_TEXT_542 = 542;
constexpr unsigned IDS_WARNING_TEXT_543 = 543;
constexpr unsigned IDS_WARNING_TEXT_544 = 544;
constexpr unsigned IDS_WARNING_TEXT_545 = 545;
constexpr unsigned IDS_WARNING_TEXT_546 = 546;
constexpr unsigned IDS_WARNING_TEXT_547 = 547;
constexpr unsigned IDS_WARNING_TEXT_557 = 557;
constexpr unsigned IDS_WARNING_TEXT_559 = 559;
constexpr unsigned IDS_WARNING_TEXT_560 = 560;
constexpr unsigned IDS_WARNING_TEXT_562 = 562;
constexpr unsigned IDS_WARNING_TEXT_563 = 563;
constexpr unsigned IDS_WARNING_TEXT_564 = 564;
constexpr unsigned IDS_WARNING_TEXT_565 = 565;
constexpr unsigned IDS_WARNING_TEXT_566 = 566;
constexpr unsigned IDS_WARNING_TEXT_567 = 567;
constexpr unsigned IDS_WARNING_TEXT_569 = 569;
constexpr unsigned IDS_WARNING_TEXT_570 = 570;
constexpr unsigned IDS_WARNING_TEXT_571 = 571;
constexpr unsigned IDS_WARNING_TEXT_573 = 573;
constexpr unsigned IDS_WARNING_TEXT_591 = 591;
constexpr unsigned IDS_WARNING_TEXT_592 = 592;
constexpr unsigned IDS_WARNING_TEXT_593 = 593;
constexpr unsigned IDS_WARNING_TEXT_594 = 594;
constexpr unsigned IDS_WARNING_TEXT_595 = 595;
constexpr unsigned IDS_WARNING_TEXT_596 = 596;
constexpr unsigned IDS_WARNING_TEXT_598 = 598;
constexpr unsigned IDS_WARNING_TEXT_599 = 599;
constexpr unsigned IDS_WARNING_TEXT_600 = 600;
constexpr unsigned IDS_WARNING_TEXT_601 = 601;
constexpr unsigned IDS_WARNING_TEXT_602 = 602;
constexpr unsigned IDS_WARNING_TEXT_606 = 606;
constexpr unsigned IDS_WARNING_TEXT_607 = 607;
constexpr unsigned IDS_WARNING_TEXT_608 = 608;
constexpr unsigned IDS_WARNING_TEXT_617 = 617;
constexpr unsigned IDS_WARNING_TEXT_618 = 618;
constexpr unsigned IDS_WARNING_TEXT_619 = 619;
constexpr unsigned IDS_WARNING_TEXT_626 = 626;
constexpr unsigned IDS_WARNING_TEXT_627 = 627;
constexpr unsigned IDS_WARNING_TEXT_628 = 628;
constexpr unsigned IDS_WARNING_TEXT_629 = 629;
constexpr unsigned IDS_WARNING_TEXT_630 = 630;
constexpr unsigned IDS_WARNING_TEXT_631 = 631;
constexpr unsigned IDS_WARNING_TEXT_632 = 632;
constexpr unsigned IDS_WARNING_TEXT_633 = 633;
constexpr unsigned IDS_WARNING_TEXT_634 = 634;
constexpr unsigned IDS_WARNING_TEXT_635 = 635;
constexpr unsigned IDS_WARNING_TEXT_636 = 636;
constexpr unsigned IDS_WARNING_TEXT_641 = 641;
constexpr unsigned IDS_WARNING_TEXT_3379 = 3379;
constexpr unsigned IDS_WARNING_TEXT_3380 = 3380;
constexpr unsigned IDS_WARNING_TEXT_3381 = 3381;
constexpr unsigned IDS_WARNING_TEXT_3382 = 3382;
constexpr unsigned IDS_WARNING_TEXT_3939 = 3939;
constexpr unsigned IDS_WARNING_TEXT_3940 = 3940;
constexpr unsigned IDS_WARNING_TEXT_4756 = 4756;
constexpr unsigned IDS_WARNING_TEXT_4757 = 4757;
constexpr unsigned IDS_WARNING_TEXT_4758 = 4758;
constexpr unsigned IDS_WARNING_TEXT_4759 = 4759;
constexpr unsigned IDS_WARNING_TEXT_4760 = 4760;
constexpr unsigned IDS_WARNING_TEXT_4761 = 4761;
constexpr unsigned IDS_WARNING_TEXT_4762 = 4762;
constexpr unsigned IDS_WARNING_TEXT_4763 = 4763;

// The note definitions and their items.
constexpr unsigned IDS_NOTE_DEF_NAME_EMPTY = 4594;
constexpr unsigned IDS_NOTE_ITEM_NAME_EMPTY = 4608;
constexpr unsigned IDS_NOTE_ITEM_NAME_TAKEN = 4609;
// Despite the name this is no label for a type: the text asks the user to choose one. The labels
// are the next two ids, so 4610 cannot be used as the first row of a list of types.
constexpr unsigned IDS_NOTE_ITEM_TYPE_NONE = 4610;
constexpr unsigned IDS_NOTE_ITEM_TYPE_TEXT = 4611;
constexpr unsigned IDS_NOTE_ITEM_TYPE_NUMBER = 4612;
constexpr unsigned IDS_NOTE_DEF_COLUMN_TYPE = 4613;
// The text itself names the refused characters (colon, semicolon, quotation mark, apostrophe,
// slash, backslash and vertical bar), so it has to change along with the rule it describes.
constexpr unsigned IDS_NOTE_DEF_NAME_CHARACTERS = 4618;
// This text and the next each hold a %d for the longest length allowed. They say "not longer
// than", so the number itself is still a permitted length, unlike the alarm comment's "shorter
// than".
constexpr unsigned IDS_NOTE_DEF_NAME_TOO_LONG = 4629;
constexpr unsigned IDS_NOTE_ITEM_NAME_TOO_LONG = 4630;
constexpr unsigned IDS_NOTE_ITEM_DELETE_ASK = 4631;
// Takes a string, not a number: its '%s' is filled with the name of the note that uses the row.
constexpr unsigned IDS_NOTE_ITEM_IN_USE = 4632;
constexpr unsigned IDS_NOTE_DEF_NAME_TAKEN = 4633;
// Also the logged-data documents' lists of variables.
constexpr unsigned IDS_LOG_VARS_COLUMN = 5069;
// The text speaks of columns, not variables, so it fits only where the chosen variables become
// columns.
constexpr unsigned IDS_LOG_VARS_NONE_CHOSEN = 5078;
// The system report window.
constexpr unsigned IDS_SYSREP_COLUMN_DESCRIPTION = 553;
// The three column titles come first and the window's title is 556, so the run from 553 is not a
// run of columns to its end.
constexpr unsigned IDS_SYSREP_COLUMN_PLACE = 554;
constexpr unsigned IDS_SYSREP_COLUMN_STATUS = 555;
constexpr unsigned IDS_SYSREP_TITLE = 556;
constexpr unsigned IDS_SYSREP_PROBLEMS = 609;
constexpr unsigned IDS_SYSREP_NO_PROBLEMS = 610;
constexpr unsigned IDS_SYSREP_ADVICE = 642;
constexpr unsigned IDS_SYSREP_CLIENT = 689;
// The change of an expired password.
constexpr unsigned IDS_PASSWORD_NEW_CURRENT_EMPTY = 688;
// The ids of this dialog lie far apart (474, 476, 688, 2823): the block groups them by use, not by
// number.
constexpr unsigned IDS_PASSWORD_NEW_CURRENT_WRONG = 2823;
constexpr unsigned IDS_PASSWORD_NEW_USED_BEFORE = 474;
constexpr unsigned IDS_PASSWORD_NEW_CHANGE_STORED = 476;

// The disconnection notice.
constexpr unsigned IDS_SITEDISC_SELF_IN = 22;
constexpr unsigned IDS_SITEDISC_DONE = 23;
constexpr unsigned IDS_SITEDISC_ABORTED = 24;
constexpr unsigned IDS_SITEDISC_OTHERS_IN = 25;

// The logged-in users.
constexpr unsigned IDS_SITEUSERS_USER = 2114;
// 2115 is not among these ids, so a column's title cannot be computed as 2114 plus the column; the
// dialog keeps a table of the three ids instead.
constexpr unsigned IDS_SITEUSERS_LOGIN_TIME = 2116;
constexpr unsigned IDS_SITEUSERS_FROM = 2117;

// The server's log messages.
constexpr unsigned IDS_SITEMSG_COLUMN_LEVEL = 2397;
constexpr unsigned IDS_SITEMSG_COLUMN_TIME = 2398;
constexpr unsigned IDS_SITEMSG_COLUMN_TEXT = 2399;
constexpr unsigned IDS_SITEMSG_RANGE_SESSION = 2400;
// The ranges are not ordered by length: the whole log comes second and today comes last, after
// four weeks. An index into them must follow this order.
constexpr unsigned IDS_SITEMSG_RANGE_ALL = 2401;
constexpr unsigned IDS_SITEMSG_RANGE_HOUR = 2402;
constexpr unsigned IDS_SITEMSG_RANGE_DAY = 2403;
constexpr unsigned IDS_SITEMSG_RANGE_WEEK = 2404;
constexpr unsigned IDS_SITEMSG_RANGE_4WEEKS = 2405;
constexpr unsigned IDS_SITEMSG_RANGE_TODAY = 2406;
// The filters and the levels below name the same five severities in the same order, five apart:
// 2407 + 5 is 2412, both critical, and 2411 + 5 is 2416, both information. A severity inserted
// into one run breaks that step.
constexpr unsigned IDS_SITEMSG_FILTER_CRITICAL = 2407;
constexpr unsigned IDS_SITEMSG_FILTER_ERRORS = 2408;
constexpr unsigned IDS_SITEMSG_FILTER_WARNINGS = 2409;
constexpr unsigned IDS_SITEMSG_FILTER_NOTICES = 2410;
constexpr unsigned IDS_SITEMSG_FILTER_INFO = 2411;
constexpr unsigned IDS_SITEMSG_LEVEL_CRITICAL = 2412;
constexpr unsigned IDS_SITEMSG_LEVEL_ERROR = 2413;
constexpr unsigned IDS_SITEMSG_LEVEL_WARNING = 2414;
constexpr unsigned IDS_SITEMSG_LEVEL_NOTICE = 2415;
constexpr unsigned IDS_SITEMSG_LEVEL_INFO = 2416;

// The calibration certificates' lists.
constexpr unsigned IDS_SITECAL_COLUMN_REPORTER = 530;
// The columns are not consecutive: 530 to 533 are followed by 538 and 539.
constexpr unsigned IDS_SITECAL_COLUMN_TYPE = 531;
constexpr unsigned IDS_SITECAL_COLUMN_DATE = 532;
constexpr unsigned IDS_SITECAL_COLUMN_NEXT = 533;
constexpr unsigned IDS_SITECAL_COLUMN_SERIAL = 538;
constexpr unsigned IDS_SITECAL_COLUMN_DESCRIPTION = 539;
constexpr unsigned IDS_SITECAL_CHECKING_OFF_ASK = 548;
constexpr unsigned IDS_SITECAL_DELETE_ASK = 549;
// The certificate question's two answers (no numbers of their own in the forms).
constexpr unsigned IDS_SITECERT_ACCEPT = 61600;
constexpr unsigned IDS_SITECERT_REJECT = 61601;

// Returns a view of a constant array with static storage, so the rows stay valid for the whole run
// and the caller must not free them. The folder's registration passes the view to add_strings
// under the name "sitedlg".
std::span<const string_row> sitedlg_strings();

} // namespace vqxw
