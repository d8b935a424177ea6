/*
 * Checks that a Qt application object exists while tests run.
 */
#include <gtest/gtest.h>

#include <QApplication>

TEST(ClientWinSkeleton, ApplicationExists)
{
    EXPECT_NE(QApplication::instance(), nullptr);
}
