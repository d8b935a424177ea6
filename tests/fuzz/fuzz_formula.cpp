// The formula evaluator (formula_evaluate, and formula_context_evaluate with variables and
// user functions).
//
// Input: the formula text up to a NUL (or the end).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/formula.h"
#include "fuzz.h"

namespace {

double fuzz_formula_half(void *, double x) {
    return x / 2;
}
double fuzz_formula_sub(void *, double x, double y) {
    return x - y;
}

bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    std::string text = in.text();

    const double unset = -1234.5;
    double v = unset;
    int rc = formula_evaluate(text.c_str(), &v);
    FUZZ_CHECK(rc == 0 || rc == 1);
    if (rc) FUZZ_CHECK(same(v, unset));

    // A formula in parentheses gives the same value while the nesting limit is not reached.
    if (rc == 0 && std::count(text.begin(), text.end(), '(') < FORMULA_DEPTH_MAX - 1) {
        double w = unset;
        FUZZ_CHECK(formula_evaluate(("(" + text + ")").c_str(), &w) == 0);
        FUZZ_CHECK(same(v, w));
    }

    // With variables and user functions: never a crash, the output untouched on error, and
    // the context reusable afterwards.
    static const char *const names[] = {"V1", "V", "PI", nullptr};
    static const double values[] = {1.5, -2, 3.14159};
    static const formula_function1_t f1[] = {fuzz_formula_half};
    static const char *const f1_names[] = {"HALF", nullptr};
    static const formula_function2_t f2[] = {fuzz_formula_sub};
    static const char *const f2_names[] = {"SUB", nullptr};
    formula_context_t ctx;
    formula_context_init(&ctx);
    ctx.var_names = names;
    ctx.var_values = values;
    ctx.functions1 = f1;
    ctx.functions1_names = f1_names;
    ctx.functions2 = f2;
    ctx.functions2_names = f2_names;
    double u = unset;
    rc = formula_context_evaluate(&ctx, text.c_str(), &u);
    FUZZ_CHECK(rc == 0 || rc == 1);
    FUZZ_CHECK(rc == ctx.error);
    if (rc) FUZZ_CHECK(same(u, unset));
    FUZZ_CHECK(ctx.top >= 0 && ctx.top <= FORMULA_STACK_MAX);
    FUZZ_CHECK(ctx.depth >= 0 && ctx.depth <= FORMULA_DEPTH_MAX);
    FUZZ_CHECK(formula_context_evaluate(&ctx, "V1*2", &u) == 0 && u == 3);
    return 0;
}
