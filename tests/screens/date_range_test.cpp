// The period chips and the range picker: whole days, the bounds, and what the owner hears.
#include "kit/date_range.h"

#include <QSignalSpy>

#include "test_support.h"

namespace {

// Puts the period bar and the calendar picker through their public calls and checks the dates they
// hold or report. chosenBy runs one action on a new bar and returns the pair carried by its chosen
// signal; the other tests set dates or tap days and read the state back. Tests that leave the
// clock alone expect the current day to be 5 March 2025, so they need a fixed clock and not the
// machine's own. A picker may work alone, or be tied to a bar through openOn and pick.
class DateRangeTest : public FreshDb {
protected:
    // The range the bar's owner heard last.
    std::pair<QDate, QDate> chosenBy(const std::function<void(DateRangeBarState&)>& choose) {
        DateRangeBarState bar;
        QSignalSpy spy(&bar, &DateRangeBarState::chosen);
        choose(bar);
        EXPECT_EQ(spy.count(), 1);
        // EXPECT_EQ does not stop the function, and last() on an empty spy is not allowed. The two
        // invalid dates returned here make the caller's comparisons fail as well.
        if (spy.isEmpty()) return {};
        return {spy.last().at(0).toDate(), spy.last().at(1).toDate()};
    }
};

TEST_F(DateRangeTest, TodayIsOneDay) {
    const auto [from, to] = chosenBy([](DateRangeBarState& bar) { bar.chooseToday(); });
    EXPECT_EQ(from, QDate(2025, 3, 5));
    EXPECT_EQ(to, QDate(2025, 3, 5));
}

// today is both the day the clock is set to and the expected end of the range.
struct MonthCase {
    QDate today;
    QDate from;
};

class ThisMonth : public DateRangeTest, public ::testing::WithParamInterface<MonthCase> {};

TEST_P(ThisMonth, RunsFromTheFirstToToday) {
    // The clock is set before chosenBy builds its bar, so the bar lives wholly on the day of the
    // case.
    Clock::setForTests(QDateTime(GetParam().today, QTime(9, 30)));
    const auto [from, to] = chosenBy([](DateRangeBarState& bar) { bar.chooseThisMonth(); });
    EXPECT_EQ(from, GetParam().from);
    EXPECT_EQ(to, GetParam().today);
}

// The cases are a day inside the month, the first itself, where the range shrinks to one day, and
// a leap day.
INSTANTIATE_TEST_SUITE_P(Days, ThisMonth,
                         ::testing::Values(MonthCase{QDate(2025, 3, 5), QDate(2025, 3, 1)},
                                           MonthCase{QDate(2025, 3, 1), QDate(2025, 3, 1)},
                                           MonthCase{QDate(2024, 2, 29), QDate(2024, 2, 1)}));

TEST_F(DateRangeTest, RangeTextFollowsTheOwner) {
    DateRangeBarState bar;
    QSignalSpy spy(&bar, &DateRangeBarState::rangeTextChanged);
    bar.setFrom(QDate(2025, 3, 1));
    bar.setTo(QDate(2025, 3, 5));
    // Setting the same date again must not signal. Of the three calls only the first two change
    // the text, hence the count of 2.
    bar.setTo(QDate(2025, 3, 5));
    EXPECT_EQ(bar.rangeText(), QStringLiteral("01 Mar 2025 - 05 Mar 2025"));
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(DateRangeTest, PickerBoundsAreFirstOf2020ToTomorrow) {
    RangePickerState picker;
    // Each bound is tried on both sides. With today as 5 March 2025, the 6th is tomorrow and still
    // selectable, and the 7th is not.
    EXPECT_FALSE(picker.selectable(QDate(2019, 12, 31)));
    EXPECT_TRUE(picker.selectable(QDate(2020, 1, 1)));
    EXPECT_TRUE(picker.selectable(QDate(2025, 3, 6)));
    EXPECT_FALSE(picker.selectable(QDate(2025, 3, 7)));
}

TEST_F(DateRangeTest, PickerPreselectsTheBarsRange) {
    DateRangeBarState bar;
    bar.setFrom(QDate(2025, 1, 10));
    bar.setTo(QDate(2025, 2, 3));
    RangePickerState picker;
    picker.openOn(&bar);
    EXPECT_EQ(picker.start(), QDate(2025, 1, 10));
    EXPECT_EQ(picker.end(), QDate(2025, 2, 3));
    // The picker opens on the month of the range's end, not of its start in January.
    EXPECT_EQ(picker.monthTitle(), QStringLiteral("February 2025"));
    EXPECT_TRUE(picker.inRange(QDate(2025, 1, 31)));
    EXPECT_FALSE(picker.inRange(QDate(2025, 2, 4)));
}

TEST_F(DateRangeTest, TwoTapsMakeARangeAndATapBeforeTheStartStartsAgain) {
    RangePickerState picker;
    picker.tap(QDate(2025, 2, 10));
    EXPECT_FALSE(picker.end().isValid());
    picker.tap(QDate(2025, 2, 3));  // before the start: a new start
    EXPECT_EQ(picker.start(), QDate(2025, 2, 3));
    picker.tap(QDate(2025, 2, 20));
    EXPECT_EQ(picker.end(), QDate(2025, 2, 20));
    picker.tap(QDate(2025, 2, 25));  // after a finished range: a new start
    EXPECT_EQ(picker.start(), QDate(2025, 2, 25));
    EXPECT_FALSE(picker.end().isValid());
    // If this day were accepted it would become the end, since a start of 25 February is waiting
    // for one.
    picker.tap(QDate(2026, 1, 1));  // out of bounds: ignored
    EXPECT_FALSE(picker.end().isValid());
}

TEST_F(DateRangeTest, PickedRangeReachesTheOwnerAndOneDayIsARange) {
    const auto [from, to] = chosenBy([](DateRangeBarState& bar) {
        RangePickerState picker;
        picker.tap(QDate(2025, 2, 14));
        // Only a start has been tapped, so pick must send that day as both from and to.
        picker.pick(&bar);
    });
    EXPECT_EQ(from, QDate(2025, 2, 14));
    EXPECT_EQ(to, QDate(2025, 2, 14));
}

TEST_F(DateRangeTest, CancelledPickerTellsNothing) {
    DateRangeBarState bar;
    QSignalSpy spy(&bar, &DateRangeBarState::chosen);
    RangePickerState picker;
    picker.pick(&bar);  // nothing tapped
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(DateRangeTest, MonthsStopAtTheBounds) {
    RangePickerState picker;
    picker.preselect(QDate(2020, 1, 5), QDate(2020, 1, 6));
    EXPECT_FALSE(picker.canGoBack());
    picker.goBack();
    EXPECT_EQ(picker.monthTitle(), QStringLiteral("January 2020"));
    // The last selectable day, 6 March, lies in the month shown, so there is nothing to go forward
    // to.
    picker.preselect(QDate(2025, 3, 1), QDate(2025, 3, 6));
    EXPECT_FALSE(picker.canGoForward());
}

}  // namespace

TEST_F(DateRangeTest, DayGridLaysTheMonthOutMondayFirstAndTapsItsCells) {
    RangePickerState picker;  // March 2025: the 1st is a Saturday, the 6th the last usable day
    DayGridModel& grid = picker.dayGrid();
    const auto role = [&](int cell, DayGridModel::Role r) {
        return grid.data(grid.index(cell), r);
    };
    // Six weeks of seven cells. With Monday as column 0, Saturday the 1st falls in cell 5, so a
    // day sits in cell day + 4: the 31st in 35, and cells 4 and 36 are blank.
    ASSERT_EQ(grid.rowCount(), 42);
    EXPECT_FALSE(role(4, DayGridModel::ShownRole).toBool());
    EXPECT_EQ(role(5, DayGridModel::DayRole).toInt(), 1);
    EXPECT_EQ(role(35, DayGridModel::DayRole).toInt(), 31);
    EXPECT_FALSE(role(36, DayGridModel::ShownRole).toBool());
    EXPECT_TRUE(role(10, DayGridModel::UsableRole).toBool());   // the 6th
    EXPECT_FALSE(role(11, DayGridModel::UsableRole).toBool());  // the 7th

    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    picker.tapCell(4);  // blank: nothing
    EXPECT_FALSE(picker.start().isValid());
    // Cells 6 and 8 are the 2nd and the 4th, which leaves cell 7, the 3rd, as the one day strictly
    // between the edges.
    picker.tapCell(6);
    picker.tapCell(8);
    EXPECT_EQ(picker.start(), QDate(2025, 3, 2));
    EXPECT_EQ(picker.end(), QDate(2025, 3, 4));
    EXPECT_TRUE(role(6, DayGridModel::EdgeRole).toBool());
    EXPECT_TRUE(role(7, DayGridModel::WithinRole).toBool());
    EXPECT_FALSE(role(7, DayGridModel::EdgeRole).toBool());
    // One signal for each tap that changed the range; the tap on the blank cell adds none.
    EXPECT_EQ(changed.count(), 2);

    picker.goBack();  // February 2025 starts on a Saturday too; the range is not in it
    EXPECT_EQ(role(5, DayGridModel::DayRole).toInt(), 1);
    // Cell 7 is now 3 February. It was marked as the 3rd of March, so the marks must follow the
    // date and not the cell.
    EXPECT_FALSE(role(7, DayGridModel::WithinRole).toBool());
}
