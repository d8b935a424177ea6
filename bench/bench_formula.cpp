// Formula evaluator: the time of one evaluation of formulas as the variable manager hands them
// over (every symbol already replaced by its value in parentheses), beside the C library's
// strtod reading the same numbers, the lower bound of any evaluator of this text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "common/formula.h"

namespace {

const char *const formula_bench_texts[] = {
    // 0: the sample formula of the configuration documentation
    "(21.5)*2+MAX((3.1);(4))",
    // 1: a typical computed variable: an average of three sensors with an offset
    "((21.53)+(22.08)+(20.97))/3-0.5",
    // 2: a longer one with comparisons and functions
    "MAX((12.75);(13.5))*GTE((4.25);(3))+ABS((-1.5))^2+SQRT((144))/(2.5)-RH((22.4);(17.1))/100",
    // 3: deep nesting
    "((((((((((((((((((((1.25))))))))))))))))))))*((((((((((2))))))))))",
};

void BM_formula_evaluate(benchmark::State &state) {
    const char *text = formula_bench_texts[state.range(0)];
    double v = 0;
    if (formula_evaluate(text, &v) != 0) {
        state.SkipWithError("formula does not evaluate");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(formula_evaluate(text, &v));
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_formula_evaluate)->DenseRange(0, 3);

// Only the numbers of the same texts, read with strtod.
void BM_formula_strtod_numbers(benchmark::State &state) {
    const char *text = formula_bench_texts[state.range(0)];
    for (auto _ : state) {
        double sum = 0;
        for (const char *p = text; *p;) {
            if ((*p >= '0' && *p <= '9') || *p == '.') {
                char *end;
                sum += std::strtod(p, &end);
                p = end;
            } else {
                p++;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_formula_strtod_numbers)->DenseRange(0, 3);

} // namespace
