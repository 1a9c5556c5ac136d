/*
 * Checks the text that two exception types build from a code and a message, and that a handler for
 * one type passes over the other while a standard base handler still catches it.
 */
#include "frame/log/exceptions.h"

#include <gtest/gtest.h>

TEST(Exceptions, TextsCarryTheirCodes)
{
    // Code 99 makes a user error show its message alone, while code 0 is printed like 41. A system
    // error prints 99 as well.
    EXPECT_STREQ(jvt::UserErrorException(99, "x").what(), "x");
    EXPECT_STREQ(jvt::UserErrorException(41, "x").what(), "41: x");
    EXPECT_STREQ(jvt::UserErrorException(0, "").what(), "0: ");
    EXPECT_STREQ(jvt::SysErrorException(23, "x").what(), "sys error 23: x");
    EXPECT_STREQ(jvt::SysErrorException(99, "x").what(), "sys error 99: x");
    // Braces in a message are text, not placeholders.
    EXPECT_STREQ(jvt::SysErrorException(744, "lalo:{}").what(), "sys error 744: lalo:{}");
}

TEST(Exceptions, BothAreRuntimeErrorsAndNotEachOther)
{
    try {
        throw jvt::SysErrorException(40, "Failed to write file Log.txt");
    } catch (const jvt::UserErrorException&) {
        FAIL() << "caught as a user error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "sys error 40: Failed to write file Log.txt");
    }
    try {
        throw jvt::UserErrorException(402, "Your RT license is expired");
    } catch (const jvt::SysErrorException&) {
        FAIL() << "caught as a system error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "402: Your RT license is expired");
    }
}
