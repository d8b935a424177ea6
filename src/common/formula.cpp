// Formula evaluator (see formula.h for the grammar).
//
// Every parsing step returns at once when the context's error flag is set, so an error unwinds
// the recursion without further work. Each level leaves exactly one value on the stack: an atom
// pushes one, a binary operator pops y, then x, and pushes the result, a function call pops its
// arguments and pushes its result.
#include "common/formula.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/units.h"

namespace {

void formula_fail(formula_context_t *ctx) {
    ctx->error = 1;
}

void formula_push(formula_context_t *ctx, double value) {
    if (ctx->top >= FORMULA_STACK_MAX) {
        formula_fail(ctx);
        return;
    }
    ctx->stack[ctx->top++] = value;
}

double formula_pop(formula_context_t *ctx) {
    if (ctx->top <= 0) {
        formula_fail(ctx);
        return 0;
    }
    return ctx->stack[--ctx->top];
}

// Length of the name when text begins with it, else 0 (an empty name never matches).
size_t formula_prefix(const char *text, const char *name) {
    size_t n = std::strlen(name);
    if (n == 0 || std::strncmp(text, name, n) != 0) return 0;
    return n;
}

bool formula_is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Blanks between tokens carry no meaning ("(1.5) * 2" is "(1.5)*2"); inside a token (a number,
// a name) they end it.
void formula_skip_blanks(formula_context_t *ctx) {
    while (formula_is_space(*ctx->cursor))
        ctx->cursor++;
}

bool formula_is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number as the C library's string-to-double conversion reads it (white space, an
// optional sign, digits with an optional fraction, an optional exponent), always with "." as the
// separator whatever the process locale is. Hexadecimal, "inf" and "nan" are not numbers here:
// formulas are plain decimal text. Returns false (cursor unchanged) when nothing was read.
bool formula_read_number(formula_context_t *ctx, double *value) {
    const char *p = ctx->cursor;
    while (formula_is_space(*p))
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const char *start = p;
    // Decimal exponent of the first non-zero digit (1.5 -> 0, 0.03 -> -2), which tells an
    // overflow from an underflow when the value is out of range.
    long magnitude = 0;
    bool nonzero = false;
    size_t integer_digits = 0, digits = 0;
    for (; formula_is_digit(*p); p++) {
        integer_digits++;
        if (!nonzero && *p != '0') {
            nonzero = true;
            magnitude = -static_cast<long>(integer_digits);
        }
    }
    if (nonzero) magnitude += static_cast<long>(integer_digits);
    digits = integer_digits;
    if (*p == '.') {
        p++;
        for (long place = -1; formula_is_digit(*p); p++, digits++, place--)
            if (!nonzero && *p != '0') {
                nonzero = true;
                magnitude = place;
            }
    }
    if (digits == 0) return false;
    long exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char *e = p + 1;
        bool e_negative = false;
        if (*e == '+' || *e == '-') e_negative = *e++ == '-';
        if (formula_is_digit(*e)) {
            for (; formula_is_digit(*e); e++)
                if (exponent < 100000) exponent = exponent * 10 + (*e - '0');
            if (e_negative) exponent = -exponent;
            p = e;
        }
    }
    double v = 0;
    auto [end, ec] = std::from_chars(start, p, v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range)
        v = magnitude + exponent > 0 ? HUGE_VAL : 0.0;
    else if (ec != std::errc() || end != p)
        return false;
    *value = negative ? -v : v;
    ctx->cursor = p;
    return true;
}

// Bit operations on the 32-bit integers of x and y, truncated towards zero. A value outside the
// int32 range (or NaN) becomes INT32_MIN, the processor's "integer indefinite" result, instead
// of an undefined conversion.
int32_t formula_to_int32(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(x);
}

struct formula_builtin_t {
    const char *name;
    double (*apply)(double x, double y);
};

// Tried in this order; a name comes before any shorter name it begins with.
const formula_builtin_t formula_builtins[] = {
    {"SINH", [](double x, double) { return std::sinh(x); }},
    {"COSH", [](double x, double) { return std::cosh(x); }},
    {"TANH", [](double x, double) { return std::tanh(x); }},
    {"SIN", [](double x, double) { return std::sin(x); }},
    {"COS", [](double x, double) { return std::cos(x); }},
    {"TAN", [](double x, double) { return std::tan(x); }},
    {"EXP", [](double x, double) { return std::exp(x); }},
    {"LOG", [](double x, double) { return std::log(x); }},
    {"SQUISH", [](double x, double) { return 1.0 / (1.0 + std::exp(4.0 * x)); }},
    {"GAUSS",
     [](double x, double) { return std::exp(-x * x / 2.0) / std::sqrt(6.283185307179586); }},
    {"ABS", [](double x, double) { return std::fabs(x); }},
    {"MAX", [](double x, double y) { return x > y ? x : y; }},
    {"MIN", [](double x, double y) { return x < y ? x : y; }},
    {"GTE", [](double x, double y) { return x >= y ? 1.0 : 0.0; }},
    {"GT", [](double x, double y) { return x > y ? 1.0 : 0.0; }},
    {"LTE", [](double x, double y) { return x <= y ? 1.0 : 0.0; }},
    {"LT", [](double x, double y) { return x < y ? 1.0 : 0.0; }},
    {"EQ", [](double x, double y) { return double_equal(x, y) ? 1.0 : 0.0; }},
    {"NOT", [](double x, double) { return double_equal(x, 0) ? 1.0 : 0.0; }},
    {"SQRT", [](double x, double) { return std::sqrt(x); }},
    {"RH", [](double x, double y) { return humidity_relative_psychrometric(x, y); }},
    {"AND", [](double x, double y) { return double(formula_to_int32(x) & formula_to_int32(y)); }},
    {"OR", [](double x, double y) { return double(formula_to_int32(x) | formula_to_int32(y)); }},
};

void formula_sum(formula_context_t *ctx);

// Enters one level of "(" nesting; false (and the error set) when that is too deep.
bool formula_enter(formula_context_t *ctx) {
    if (ctx->depth >= FORMULA_DEPTH_MAX) {
        formula_fail(ctx);
        return false;
    }
    ctx->depth++;
    return true;
}

// The ")" that closes what formula_enter opened.
bool formula_leave(formula_context_t *ctx) {
    if (*ctx->cursor != ')') {
        formula_fail(ctx);
        return false;
    }
    ctx->cursor++;
    ctx->depth--;
    return true;
}

// NAME "(" sum [";" sum] ")": the name is the text at the start of the atom, the arguments
// start behind the first "(" that follows it.
void formula_call(formula_context_t *ctx) {
    const char *name = ctx->cursor;
    const char *open = std::strchr(name, '(');
    if (!open) {
        formula_fail(ctx);
        return;
    }
    const formula_builtin_t *builtin = nullptr;
    for (const auto &b : formula_builtins)
        if (formula_prefix(name, b.name)) {
            builtin = &b;
            break;
        }
    formula_function1_t f1 = nullptr;
    formula_function2_t f2 = nullptr;
    if (!builtin) {
        for (size_t i = 0; ctx->functions1_names && ctx->functions1_names[i]; i++)
            if (formula_prefix(name, ctx->functions1_names[i])) {
                f1 = ctx->functions1[i];
                break;
            }
        for (size_t i = 0; ctx->functions2_names && ctx->functions2_names[i]; i++)
            if (formula_prefix(name, ctx->functions2_names[i])) {
                f2 = ctx->functions2[i];
                break;
            }
        if (!f1 && !f2) {
            formula_fail(ctx);
            return;
        }
    }

    if (!formula_enter(ctx)) return;
    ctx->cursor = open + 1;
    formula_sum(ctx);
    if (ctx->error) return;
    double y = 0;
    bool second = *ctx->cursor == ';';
    if (second) {
        ctx->cursor++;
        formula_sum(ctx);
        if (ctx->error) return;
    }
    if (!formula_leave(ctx)) return;
    if (second) y = formula_pop(ctx);
    double x = formula_pop(ctx);
    if (ctx->error) return;

    double result;
    if (builtin) {
        result = builtin->apply(x, y);
    } else {
        // A name found among both kinds of user function applies the two-argument one to the
        // one-argument one's result.
        result = x;
        if (f1) result = f1(ctx->user, result);
        if (f2) result = f2(ctx->user, result, y);
    }
    formula_push(ctx, result);
}

void formula_atom(formula_context_t *ctx) {
    double value;
    if (formula_read_number(ctx, &value)) {
        formula_push(ctx, value);
        return;
    }
    for (size_t i = 0; ctx->var_names && ctx->var_names[i]; i++) {
        size_t n = formula_prefix(ctx->cursor, ctx->var_names[i]);
        if (n) {
            formula_push(ctx, ctx->var_values[i]);
            ctx->cursor += n;
            return;
        }
    }
    formula_call(ctx);
}

void formula_unary(formula_context_t *ctx) {
    formula_skip_blanks(ctx);
    if (*ctx->cursor == '+') {
        ctx->cursor++;
        formula_skip_blanks(ctx);
    }
    bool negate = false;
    if (*ctx->cursor == '-') {
        negate = true;
        ctx->cursor++;
        formula_skip_blanks(ctx);
    }
    if (*ctx->cursor == '(') {
        if (!formula_enter(ctx)) return;
        ctx->cursor++;
        formula_sum(ctx);
        if (ctx->error || !formula_leave(ctx)) return;
    } else {
        formula_atom(ctx);
        if (ctx->error) return;
    }
    if (negate) formula_push(ctx, -formula_pop(ctx));
}

// One left-associative binary level: operand, then any number of (operator operand).
template <void (*Operand)(formula_context_t *)>
void formula_binary(formula_context_t *ctx, const char *operators,
                    double (*apply)(formula_context_t *, char, double, double)) {
    Operand(ctx);
    for (;;) {
        // The blanks behind an operand go whatever follows, so that ";", ")" and the end of
        // the text are found behind them too.
        formula_skip_blanks(ctx);
        if (ctx->error || !*ctx->cursor || !std::strchr(operators, *ctx->cursor)) return;
        char op = *ctx->cursor++;
        Operand(ctx);
        if (ctx->error) return;
        double y = formula_pop(ctx);
        double x = formula_pop(ctx);
        if (ctx->error) return;
        double result = apply(ctx, op, x, y);
        if (ctx->error) return;
        formula_push(ctx, result);
    }
}

void formula_logic(formula_context_t *ctx) {
    formula_binary<formula_unary>(ctx, "|&", [](formula_context_t *, char op, double x, double y) {
        if (op == '|') return x > 0.5 || y > 0.5 ? 1.0 : 0.0;
        return x > 0.5 && y > 0.5 ? 1.0 : 0.0;
    });
}

void formula_power(formula_context_t *ctx) {
    formula_binary<formula_logic>(
        ctx, "^", [](formula_context_t *, char, double x, double y) { return std::pow(x, y); });
}

double formula_apply_product(formula_context_t *ctx, char op, double x, double y) {
    if (op == '*') return x * y;
    if (op == '/') {
        if (double_equal(y, 0)) {
            formula_fail(ctx);
            return 0;
        }
        return x * (1.0 / y);
    }
    // The remainder lies in [0, y): truncated quotient, then y added to a negative result.
    if (y <= 0) {
        formula_fail(ctx);
        return 0;
    }
    double r = x - std::trunc(x / y) * y;
    return r < 0 ? r + y : r;
}

void formula_product(formula_context_t *ctx) {
    formula_binary<formula_power>(ctx, "*/%", formula_apply_product);
}

void formula_sum(formula_context_t *ctx) {
    formula_binary<formula_product>(
        ctx, "+-",
        [](formula_context_t *, char op, double x, double y) { return op == '+' ? x + y : x - y; });
}

} // namespace

void formula_context_init(formula_context_t *ctx) {
    std::memset(ctx, 0, sizeof *ctx);
}

int formula_context_evaluate(formula_context_t *ctx, const char *text, double *out) {
    if (!ctx || !text || !out) return 1;
    ctx->top = 0;
    ctx->depth = 0;
    ctx->error = 0;
    ctx->cursor = text;
    formula_sum(ctx);
    if (ctx->error) return 1;
    // The whole text must be the formula: "1 2" is not taken as 1.
    if (*ctx->cursor != '\0') {
        ctx->error = 1;
        return 1;
    }
    double value = formula_pop(ctx);
    if (ctx->error || ctx->top != 0) {
        ctx->error = 1;
        return 1;
    }
    *out = value;
    return 0;
}

int formula_evaluate(const char *text, double *out) {
    formula_context_t ctx;
    formula_context_init(&ctx);
    return formula_context_evaluate(&ctx, text, out);
}

bool double_equal(double a, double b) {
    return std::fabs(a - b) < DBL_EPSILON;
}

bool float_equal(float a, float b) {
    return std::fabs(a - b) < FLT_EPSILON;
}
