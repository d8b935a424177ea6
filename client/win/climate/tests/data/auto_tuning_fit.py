#!/usr/bin/env python3
"""An independent identification of a recorded step response, for the self-tuning tests.

Reads a samples file: the first line holds the sampling period in seconds and the output step
in percent, then one sample per line (sample i lies i * period seconds after the phase began).
Prints one line per identification method 0..6:

    method <m> <gain> <tau1> <tau2> <dead> <model> <error>

Methods 0 (tangent at the inflection point) and 1 (the 50 % and 63.2 % points) follow their
recipes. Methods 2..5 fit the model's step response by least squares over continuous
parameters (a Nelder-Mead simplex from several starting points), not by the engine's grid of
whole seconds: the two only have to agree within the grid's resolution. Method 6 keeps the
best of the four fits. A method that finds nothing prints "method <m> none".

Plain Python, double precision throughout.
"""

import math
import sys


def model_response(model, gain, tau1, tau2, dead, t):
    def second_order(s):
        if tau2 - tau1 == 0.0:
            return gain * (1.0 - math.exp(-s / tau1) * (1.0 + s / tau1))
        return gain * (1.0 + tau1 / (tau2 - tau1) * math.exp(-s / tau1)
                       + tau2 / (tau1 - tau2) * math.exp(-s / tau2))

    if model == 2:
        return gain * (1.0 - math.exp(-(t - dead) / tau1)) if t > dead else 0.0
    if model == 3:
        return gain * (1.0 - math.exp(-t / tau1))
    if model == 4:
        return second_order(t)
    if model == 5:
        return second_order(t - dead) if t > dead else 0.0
    return 0.0


def line_fit(xs, ys):
    n = len(xs)
    sx = sum(xs)
    sxx = sum(x * x for x in xs)
    sy = sum(ys)
    sxy = sum(x * y for x, y in zip(xs, ys))
    d = n * sxx - sx * sx
    if d == 0:
        return (sy / n if n else 0.0), 0.0
    return (sy * sxx - sxy * sx) / d, (n * sxy - sy * sx) / d


def tangent(samples, period, first, last, v):
    count = len(samples)
    n = max(50 // period, 4)
    ip, s, best = 0, 0.0, 0.0
    for i in range(0, count - n - 1):
        xs = list(range(i, i + n))
        _, slope = line_fit(xs, samples[i:i + n])
        if v * slope > 0 and v * slope > best:
            best, s, ip = v * slope, slope, i + n // 2
    y, k = samples[ip], ip
    while v * y > v * first and k > 0:
        k -= 1
        y -= s
    dead = period * k
    y, j = samples[ip], ip
    while v * last > v * y and j < count:
        j += 1
        y += s
    return period * j - dead, dead


def two_points(samples, period, first, last, v):
    count = len(samples)
    change = v * (last - first)
    i50 = next((i for i in range(0, count - 1) if v * (samples[i] - first) >= 0.5 * change), None)
    if i50 is None or i50 == 0:
        return None
    i63 = next((i for i in range(i50, count - 1) if v * (samples[i] - first) >= 0.632 * change),
               None)
    if i63 is None:
        return None
    t50, t63 = i50 * period, i63 * period
    start = int((t50 - (t63 - t50) / 2.0) / period)
    length = max(int(2.0 * (t63 - t50) / period), 2)
    if start > 0 and start + length < count - 1:
        xs = [period * (start + i) for i in range(length)]
        a, b = line_fit(xs, samples[start:start + length])
        if b != 0:
            t50 = (first + 0.5 * (last - first) - a) / b
            t63 = (first + 0.632 * (last - first) - a) / b
    if not 0 < t50 < t63:
        return None
    ln2 = math.log(2.0)
    dead = (t50 - ln2 * t63) / (1.0 - ln2)
    if dead <= 0:
        return None
    return t63 - dead, dead


def fit_error(samples, period, model, tau1, tau2, dead):
    first, last = samples[0], samples[-1]
    delta = last - first
    count = len(samples)
    error = 0.0
    for i in range(3 * count):
        y = first + model_response(model, 1.0, tau1, tau2, dead, period * i) * delta
        e = (samples[i] if i < count else last) - y
        error += e * e
    return error


def nelder_mead(f, start, scale, iterations=400):
    dim = len(start)
    simplex = [list(start)]
    for k in range(dim):
        p = list(start)
        p[k] += scale[k]
        simplex.append(p)
    values = [f(p) for p in simplex]
    for _ in range(iterations):
        order = sorted(range(dim + 1), key=lambda i: values[i])
        simplex = [simplex[i] for i in order]
        values = [values[i] for i in order]
        if abs(values[-1] - values[0]) <= 1e-12 * (abs(values[0]) + 1e-12):
            break
        centre = [sum(p[k] for p in simplex[:-1]) / dim for k in range(dim)]
        worst = simplex[-1]
        reflected = [centre[k] + (centre[k] - worst[k]) for k in range(dim)]
        fr = f(reflected)
        if fr < values[0]:
            expanded = [centre[k] + 2.0 * (centre[k] - worst[k]) for k in range(dim)]
            fe = f(expanded)
            simplex[-1], values[-1] = (expanded, fe) if fe < fr else (reflected, fr)
        elif fr < values[-2]:
            simplex[-1], values[-1] = reflected, fr
        else:
            contracted = [centre[k] + 0.5 * (worst[k] - centre[k]) for k in range(dim)]
            fc = f(contracted)
            if fc < values[-1]:
                simplex[-1], values[-1] = contracted, fc
            else:
                best = simplex[0]
                simplex = [best] + [[best[k] + 0.5 * (p[k] - best[k]) for k in range(dim)]
                                    for p in simplex[1:]]
                values = [values[0]] + [f(p) for p in simplex[1:]]
    i = min(range(dim + 1), key=lambda i: values[i])
    return simplex[i], values[i]


def fit_model(samples, period, model, guess_tau, guess_dead):
    """The least-squares parameters (tau1, tau2, dead) of a model, and their error."""
    if len(samples) // 10 <= 0:
        return None
    span = period * len(samples)

    # Time constants stay positive and apart, dead times not negative.
    def unpack(x):
        if model in (2, 3):
            return abs(x[0]) + 1e-3, 0.0, abs(x[1]) if model == 2 else 0.0
        if model == 4:
            return abs(x[0]) + 1e-3, abs(x[1]) + 2e-3, 0.0
        return abs(x[0]) + 1e-3, abs(x[1]) + 2e-3, abs(x[2])

    def f(x):
        t1, t2, dead = unpack(x)
        if max(t1, t2, dead) > 10.0 * span:
            return float("inf")
        return fit_error(samples, period, model, t1, t2, dead)

    if model in (2, 3):
        starts = [[guess_tau, guess_dead], [guess_tau * 0.5, guess_dead * 2.0 + 5.0]]
    elif model == 4:
        starts = [[guess_tau, guess_dead + 1.0], [guess_tau * 0.7, guess_tau * 0.3]]
    else:
        starts = [[guess_tau, guess_tau * 0.25, guess_dead], [guess_tau * 0.7, guess_tau * 0.3,
                                                              guess_dead * 0.5]]
    best = None
    for start in starts:
        x, e = nelder_mead(f, start, [max(abs(c) * 0.3, 2.0) for c in start])
        x, e = nelder_mead(f, x, [max(abs(c) * 0.05, 0.5) for c in x])  # restarted near the end
        if best is None or e < best[1]:
            best = (x, e)
    t1, t2, dead = unpack(best[0])
    return t1, t2, dead, best[1]


def main():
    with open(sys.argv[1]) as f:
        head = f.readline().split()
        period, step = int(head[0]), int(head[1])
        samples = [float(line) for line in f if line.strip()]
    first, last = samples[0], samples[-1]
    v = -1.0 if first > last else 1.0
    gain = v * (last - first) / abs(step)

    t = tangent(samples, period, first, last, v)
    print("method 0 %.9g %.9g 0 %.9g 0 0" % (gain, t[0], t[1]) if t[1] * gain != 0
          else "method 0 none")
    tp = two_points(samples, period, first, last, v)
    print("method 1 %.9g %.9g 0 %.9g 0 0" % (gain, tp[0], tp[1]) if tp else "method 1 none")

    guess_tau, guess_dead = tp if tp else (t[0], t[1])
    guess_tau, guess_dead = max(guess_tau, 2.0), max(guess_dead, 1.0)
    fits = {}
    for model in (2, 3, 4, 5):
        fit = fit_model(samples, period, model, guess_tau, guess_dead)
        fits[model] = fit
        if fit is None:
            print("method %d none" % model)
        else:
            print("method %d %.9g %.9g %.9g %.9g %d %.9g" % ((model, gain) + fit[:3] + (model,
                                                                                     fit[3])))
    if any(fit is None for fit in fits.values()):
        print("method 6 none")
    else:
        model = min((2, 3, 4, 5), key=lambda m: fits[m][3])
        print("method 6 %.9g %.9g %.9g %.9g %d %.9g" % ((gain,) + fits[model][:3] + (model,
                                                                                 fits[model][3])))


if __name__ == "__main__":
    main()
