// Formula evaluator: computes one double from a text such as "(21.5)*2+MAX((3.1);(4))".
//
// A recursive-descent parser that computes while it parses, on a value stack of fixed size.
// Grammar, loosest binding first; every binary level is left-associative:
//   sum     = product { ("+" | "-") product }
//   product = power { ("*" | "/" | "%") power }
//   power   = logic { "^" logic }
//   logic   = unary { ("|" | "&") unary }
//   unary   = [ "+" ] [ "-" ] ( "(" sum ")" | atom )
//   atom    = number | variable | NAME "(" sum [ ";" sum ] ")"
// So | and & bind tighter than every arithmetic operator (1+1|0 is 2), and ^ is
// left-associative (2^3^2 is 64). Configurations store formulas written for these rules, so
// they must not change.
//
// Blanks (white space) between tokens are skipped: "(1.5) * 2" is "(1.5)*2". A blank inside a
// number or a name ends it. The whole text must be one complete formula: anything left over
// after it ("1 2") is an error. Nesting of parentheses is limited to
// FORMULA_DEPTH_MAX levels so that a hostile text cannot exhaust the thread's stack.
//
// Pure functions: no locks, no globals; the context lives on the caller's stack.
#pragma once

#include <cstddef>

// Value stack: 100 slots, at most 99 values on it at once.
#define FORMULA_STACK_SLOTS 100
#define FORMULA_STACK_MAX 99
// Nesting levels of "(" (groups and function calls) allowed at once; more is an error. A
// formula of the variable manager (511 characters) cannot nest deeper than this.
#define FORMULA_DEPTH_MAX 256

typedef double (*formula_function1_t)(void *user, double x);
typedef double (*formula_function2_t)(void *user, double x, double y);

// One evaluation. The name tables are parallel to their value or function tables and end with
// a NULL entry; a NULL table is an empty one. Empty names are never matched.
typedef struct formula_context_t {
    double stack[FORMULA_STACK_SLOTS];
    int top;            // values on the stack
    const char *cursor; // position in the text
    const double *var_values;
    const char *const *var_names;
    const formula_function1_t *functions1;
    const char *const *functions1_names;
    const formula_function2_t *functions2;
    const char *const *functions2_names;
    void *user; // passed to the user functions
    int error;  // 0, or 1 once anything went wrong
    int depth;  // nesting level of "(" being parsed
} formula_context_t;

// Clears the context: no variables, no user functions.
void formula_context_init(formula_context_t *ctx);

// Evaluates text with the context's variables and user functions (the stack, cursor, depth and
// error are reset first). 0 and *out set, or 1 (error) with *out unchanged.
int formula_context_evaluate(formula_context_t *ctx, const char *text, double *out);

// Evaluates text made of numbers, operators, parentheses and the built-in functions only.
// 0 and *out set, or 1 (error: syntax, unknown function, division by zero, % by y <= 0, stack
// overflow, nesting too deep, text left over) with *out unchanged. Domain problems (LOG or
// SQRT of a negative number, overflow) are not errors: the result is infinity or NaN.
int formula_evaluate(const char *text, double *out);

// |a - b| below the type's epsilon (2.220446049250313e-16 and 1.1920928955078125e-07).
bool double_equal(double a, double b);
bool float_equal(float a, float b);
