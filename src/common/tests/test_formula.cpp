/*
 * Evaluates formula texts and compares the results with tables of expected values, first through
 * formula_evaluate alone and then through a context that adds variables and user functions. Both
 * entry points return 0 on success and 1 on error, and write the output only on success. The tests
 * therefore preset the output to a value that the expected result cannot be confused with. Further
 * tests pin down where an odd input stops being a number such as infinity or NaN and becomes an
 * error, and how deep a formula may nest.
 */
#include "common/formula.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "common/units.h"

namespace {

struct formula_case_t {
    const char *text;
    double expected;
};

// Repeats open, adds inner and closes with as many parentheses, so open must contain exactly one
// "(". For example, 2 levels of "1+(" around "1" give "1+(1+(1))", which is 3.
std::string formula_nested(int levels, const char *open, const char *inner) {
    std::string s;
    for (int i = 0; i < levels; i++)
        s += open;
    s += inner;
    s.append(static_cast<size_t>(levels), ')');
    return s;
}

// The binding order is stored in configurations' formulas: | and & bind tighter than the
// arithmetic operators, ^ is left-associative.
TEST(Formula, PrecedenceAndAssociativity) {
    // Some rows differ from common conventions: "1+1|0" is 1+(1|0) = 2, "2^3^2" is (2^3)^2 = 64,
    // and "-2^2" is (-2)^2 = 4 because the sign binds first. For | and &, 0.6 counts as true and
    // 0.4 as false. The remainder is not negative for a negative left side: "-7%3" is 2, not -1.
    const formula_case_t cases[] = {
        {"(21.5)*2+MAX((3.1);(4))", 47},
        {"2+3*4", 14},
        {"2*3^2", 18},
        {"2^3^2", 64},
        {"1+1|0", 2},
        {"(1+1)|0", 1},
        {"0.4|0.4", 0},
        {"0.6|0.4", 1},
        {"0.6&0.4", 0},
        {"0.6&0.7", 1},
        {"2*1&1", 2},
        {"8-2-1", 5},
        {"100/10/5", 2},
        {"2^-1", 0.5},
        {"-2^2", 4},
        {"2*-3", -6},
        {"+-3", -3},
        {"--3", 3},
        {"-(2+3)", -5},
        {"2-+1", 1},
        {"-7%3", 2},
        {"7%3", 1},
        {"7.5%2", 1.5},
        {"-0.5%2", 1.5},
        {"1+ 2", 3},
        {" 5", 5},
        {"1e2+1", 101},
        {"1E-1*10", 1},
        {".5*4", 2},
        {"5.*2", 10},
        {"((((7))))", 7},
        {"10/4", 2.5},
    };
    for (const auto &c : cases) {
        double v = -12345;
        // Ends the table at the first row that fails to evaluate, since v would then hold only its
        // preset.
        ASSERT_EQ(formula_evaluate(c.text, &v), 0) << c.text;
        EXPECT_DOUBLE_EQ(v, c.expected) << c.text;
    }
}

TEST(Formula, BuiltinFunctions) {
    // AND and OR work on the bits of integers, unlike the operators & and |: 12 and 10 are 1100
    // and 1010 in binary, giving 8 and 14. Fractions are cut toward zero first, so AND(7.9;3) is 7
    // AND 3 = 3 and OR(-1.5;0) is -1. An argument left out counts as 0, which makes MIN(1) 0.
    const formula_case_t cases[] = {
        {"MAX(1;2)", 2},
        {"MAX(1)", 1}, // y is 0 when absent
        {"MIN(1;2)", 1},
        {"MIN(1)", 0},
        {"MAX(MIN(1;2);0.5)", 1},
        {"MAX(1+2*3;2^3)", 8},
        {"GTE(2;2)", 1},
        {"GTE(1;2)", 0},
        {"GT(2;2)", 0},
        {"GT(3;2)", 1},
        {"LTE(2;2)", 1},
        {"LTE(3;2)", 0},
        {"LTE(1;2)", 1},
        {"LT(2;2)", 0},
        {"LT(1;2)", 1},
        {"EQ(1;1)", 1},
        {"EQ(1;1.0000001)", 0},
        {"NOT(0)", 1},
        {"NOT(2)", 0},
        {"SINX(0)", 0}, // only the beginning of the text is compared with the names
        {"SIN(0)", 0},
        {"SINH(0)", 0},
        {"COSH(0)", 1},
        {"TANH(0)", 0},
        {"COS(0)", 1},
        {"TAN(0)", 0},
        {"EXP(0)", 1},
        {"LOG(1)", 0},
        {"SQUISH(0)", 0.5},
        {"GAUSS(0)", 0.3989422804014327},
        {"ABS(-3)", 3},
        {"ABS(3)", 3},
        {"SQRT(16)", 4},
        {"AND(12;10)", 8},
        {"OR(12;10)", 14},
        {"AND(-1;255)", 255},
        {"AND(7.9;3)", 3},
        {"OR(-1.5;0)", -1},
        {"-MAX(1;2)", -2},
        {"2*ABS(-1)^2", 2},
    };
    for (const auto &c : cases) {
        double v = -12345;
        ASSERT_EQ(formula_evaluate(c.text, &v), 0) << c.text;
        EXPECT_DOUBLE_EQ(v, c.expected) << c.text;
    }
    double v = 0;
    ASSERT_EQ(formula_evaluate("RH(20;15)", &v), 0);
    // Compared with the library function instead of a literal, which also fixes the order in which
    // RH passes on its arguments.
    EXPECT_DOUBLE_EQ(v, humidity_relative_psychrometric(20, 15));
}

// Mathematical domain problems are results, not errors.
TEST(Formula, DomainProblemsGiveInfinityOrNaN) {
    double v = 0;
    ASSERT_EQ(formula_evaluate("LOG(-1)", &v), 0);
    EXPECT_TRUE(std::isnan(v));
    ASSERT_EQ(formula_evaluate("SQRT(-1)", &v), 0);
    EXPECT_TRUE(std::isnan(v));
    ASSERT_EQ(formula_evaluate("EXP(1000)", &v), 0);
    EXPECT_TRUE(std::isinf(v) && v > 0);
    ASSERT_EQ(formula_evaluate("10^400", &v), 0);
    EXPECT_TRUE(std::isinf(v));
    // A literal too large for a double becomes infinity, while the one below that is too small
    // becomes 0 and leaves just the added 1.
    ASSERT_EQ(formula_evaluate("1e999", &v), 0);
    EXPECT_TRUE(std::isinf(v) && v > 0);
    ASSERT_EQ(formula_evaluate("-1e999", &v), 0);
    EXPECT_TRUE(std::isinf(v) && v < 0);
    ASSERT_EQ(formula_evaluate("0.000001e-999+1", &v), 0);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(formula_evaluate("LOG(0)", &v), 0);
    EXPECT_TRUE(std::isinf(v) && v < 0);
    ASSERT_EQ(formula_evaluate("AND(1e300;1)", &v), 0); // out of int32: the indefinite integer
    // Of the indefinite integer 0x80000000 only the top bit is set, so its AND with 1 is 0.
    EXPECT_EQ(v, 0);
}

// Users write blanks around operators; symbols are replaced by "(value)" in such text.
TEST(Formula, BlanksBetweenTokensAreSkipped) {
    const formula_case_t cases[] = {
        {"1 + 2", 3},
        {"(1.5) * 2", 3},
        {"1+2 ", 3},
        {" MAX(1;2)", 2},
        {"MAX ( 1 ; 2 ) ", 2},
        {"\t( 2 ^ 3 )\n- 1", 7},
        {"- 3 * - 2", 6},
        {"+ 4 % 3", 1},
        {"1 | 0 & 1", 1},
        {" ( ( 7 ) ) ", 7},
    };
    for (const auto &c : cases) {
        double v = -12345;
        ASSERT_EQ(formula_evaluate(c.text, &v), 0) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(v, c.expected) << c.text;
    }
    formula_context_t ctx;
    formula_context_init(&ctx);
    // The names end with a null pointer; the values are matched by index and need no terminator.
    // Both arrays must outlive the evaluations that use ctx.
    static const char *const names[] = {"T1", nullptr};
    static const double values[] = {1.5};
    ctx.var_names = names;
    ctx.var_values = values;
    double v = 0;
    ASSERT_EQ(formula_context_evaluate(&ctx, "T1 * 2", &v), 0);
    EXPECT_DOUBLE_EQ(v, 3);
}

TEST(Formula, ErrorsLeaveTheOutputUnchanged) {
    // Several rows sit next to accepted forms. Two signs in a row are allowed, but "---1" is not.
    // A divisor within rounding distance of 0 counts as 0, hence "1/1e-300" fails, and % also
    // refuses a negative divisor. Names are case-sensitive, and arguments are separated by ";"
    // only.
    const char *const cases[] = {
        "",
        "1)",  "1/0",     "1/1e-300",   "1/-1e-17",  "7%-3", "7%0",    "(1",
        "(1;2)",     "()",  "MAX(1;2", "MAX(1;2;3)", "MAX(;)",    "MAX",  "FOO(1)", "max(1;2)",
        "X",   "1+",      "2*",         "+",         "-",    "---1",   "1e",
        "0x10",      "inf", "nan",     "1,5",        "MAX(1;2)x", "\t",
        // A blank ends a number or a name; what is left after a whole formula is an error.
        "1 2", "(1) (2)", "1 .5", "1 e2", "MA X(1;2)", "MAX(1 2)", "- - 1 1", " ",
    };
    for (const char *text : cases) {
        double v = 42;
        EXPECT_EQ(formula_evaluate(text, &v), 1) << '"' << text << '"';
        EXPECT_EQ(v, 42) << text;
    }
    double v = 0;
    EXPECT_EQ(formula_evaluate(nullptr, &v), 1);
    EXPECT_EQ(formula_evaluate("1", nullptr), 1);
}

// Nesting adds no values to the stack; pending operands do, 99 at most.
TEST(Formula, StackAndNestingLimits) {
    double v = 0;
    // 120 levels are more than the 99 values the stack can hold, so this passes only if
    // parentheses take no stack entry.
    ASSERT_EQ(formula_evaluate(formula_nested(120, "(", "3").c_str(), &v), 0);
    EXPECT_EQ(v, 3);
    ASSERT_EQ(formula_evaluate(formula_nested(FORMULA_DEPTH_MAX, "(", "3").c_str(), &v), 0);
    // The depth limit is inclusive: FORMULA_DEPTH_MAX levels pass and one more fails.
    EXPECT_EQ(formula_evaluate(formula_nested(FORMULA_DEPTH_MAX + 1, "(", "3").c_str(), &v), 1);
    ASSERT_EQ(formula_evaluate(formula_nested(100, "ABS(", "-3").c_str(), &v), 0);
    EXPECT_EQ(v, 3);

    // k times "1+(" leaves k + 1 values pending at the innermost number.
    ASSERT_EQ(formula_evaluate(formula_nested(98, "1+(", "1").c_str(), &v), 0);
    // The 98 outer ones plus the innermost 1.
    EXPECT_EQ(v, 99);
    v = 7;
    // One level more leaves 100 values pending, one above the limit, and v must keep its 7.
    EXPECT_EQ(formula_evaluate(formula_nested(99, "1+(", "1").c_str(), &v), 1);
    EXPECT_EQ(v, 7);

    // A hostile nesting fails cleanly instead of exhausting the thread's stack.
    EXPECT_EQ(formula_evaluate(formula_nested(200000, "(", "1").c_str(), &v), 1);
    // The limit must hold for function calls as well as for plain parentheses.
    EXPECT_EQ(formula_evaluate(formula_nested(200000, "MAX(", "1").c_str(), &v), 1);
    EXPECT_EQ(formula_evaluate(std::string(200000, '(').c_str(), &v), 1);
}

double formula_test_twice(void *user, double x) {
    // The user pointer leads to the test's call counter, which shows that ctx.user reaches the
    // function and how often it is called.
    ++*static_cast<int *>(user);
    return 2 * x;
}
double formula_test_add(void *user, double x, double y) {
    ++*static_cast<int *>(user);
    return x + y;
}

// The context's own tables: variables before functions, table order decides, built-in names
// before user functions, and a name found in both user tables applies both.
TEST(Formula, ContextVariablesAndUserFunctions) {
    // X1 must precede X: names are compared with the beginning of the text, so with X first "X1"
    // would be read as X followed by a stray 1.
    const char *const names[] = {"X1", "X", "", nullptr};
    const double values[] = {10, 1, 99};
    // Functions and names are paired by index. BOTH appears in the one-argument and the
    // two-argument table, so BOTH(2;3) is 2*2 + 3 = 7.
    const formula_function1_t f1[] = {formula_test_twice, formula_test_twice};
    const char *const f1_names[] = {"TWICE", "BOTH", nullptr};
    const formula_function2_t f2[] = {formula_test_add, formula_test_add, formula_test_add};
    const char *const f2_names[] = {"ADD", "BOTH", "MAXX", nullptr};
    int calls = 0;

    formula_context_t ctx;
    formula_context_init(&ctx);
    ctx.var_names = names;
    ctx.var_values = values;
    ctx.functions1 = f1;
    ctx.functions1_names = f1_names;
    ctx.functions2 = f2;
    ctx.functions2_names = f2_names;
    ctx.user = &calls;

    // BOTH is ADD(TWICE(x); y); MAXX finds the built-in MAX first.
    const formula_case_t cases[] = {
        {"X1+X", 11},  {"-X*3", -3},     {"TWICE(X1)", 20}, {"ADD(2;3)", 5},
        {"ADD(2)", 2}, {"BOTH(2;3)", 7}, {"MAXX(1;5)", 5},  {"TWICE(ADD(1;2))", 6},
    };
    for (const auto &c : cases) {
        double v = -12345;
        ASSERT_EQ(formula_context_evaluate(&ctx, c.text, &v), 0) << c.text;
        EXPECT_DOUBLE_EQ(v, c.expected) << c.text;
    }
    // One call each for TWICE(X1), ADD(2;3) and ADD(2), two for BOTH and two for TWICE(ADD(1;2)).
    // MAXX adds none, as the built-in takes it.
    EXPECT_EQ(calls, 7);

    double v = 0;
    EXPECT_EQ(formula_context_evaluate(&ctx, "Y", &v), 1);
    EXPECT_EQ(ctx.error, 1);
    // A failed evaluation does not spoil the next one.
    ASSERT_EQ(formula_context_evaluate(&ctx, "X1", &v), 0);
    EXPECT_EQ(v, 10);
    // Plain formula_evaluate knows no names.
    EXPECT_EQ(formula_evaluate("X1", &v), 1);
    EXPECT_EQ(formula_evaluate("TWICE(1)", &v), 1);
}

TEST(Formula, EqualWithinEpsilon) {
    // The absolute difference must be strictly below the epsilon: 1e-16 is under DBL_EPSILON
    // (about 2.2e-16), whereas a difference of exactly DBL_EPSILON already counts as unequal. NaN
    // compares unequal even to itself.
    EXPECT_TRUE(double_equal(1, 1));
    EXPECT_TRUE(double_equal(0, 1e-16));
    EXPECT_FALSE(double_equal(0, DBL_EPSILON));
    EXPECT_FALSE(double_equal(0, -3e-16));
    EXPECT_FALSE(double_equal(NAN, NAN));
    EXPECT_TRUE(float_equal(1.0f, 1.0f));
    EXPECT_TRUE(float_equal(0.0f, 1e-7f));
    EXPECT_FALSE(float_equal(0.0f, FLT_EPSILON));
    EXPECT_FALSE(float_equal(1.0f, 1.0001f));
}

} // namespace
