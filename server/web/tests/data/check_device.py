#!/usr/bin/python3
# The device page in headless Chromium: log in through the form, then every mode of the device
# "Kocioł <1>" (id 6). Screenshots go to the output folder (device_<mode>.png); the checks read
# the DOM's texts (titles, table rows, links) and chosen pixels of the charts (the first
# series' colour inside the chart image, the white background at its corner). Prints one line
# per failed check and exits 1 when any failed.
#
# usage: check_device.py BASE_URL USER PASSWORD OUT_DIR
import sys
import urllib.parse

from browser import Browser, rect_of

failures = []

FIRST_SERIES = '#1F4FD8'  # the first colour of the chart palette


def check(cond, what):
    if not cond:
        failures.append(what)
        print('FAIL: ' + what, flush=True)


def q(text):
    return urllib.parse.quote(text, safe='')


def main():
    base, user, password, out = sys.argv[1:5]
    b = Browser(base, out)
    try:
        b.login(user, password)
        dev = '/device.html?dev_id=6'
        var = q('Kocioł <1>/Obieg A/T')
        table = q('Demo/Kocioł <1>/Obieg A/T')
        modes = [
            ('info', dev, 'Kocioł <1>: dane', False),
            ('all', dev + '&mode=all', 'Zbiorczy', True),
            ('alarms', dev + '&mode=alarms&all=1', 'Alarmy', False),
            ('input', dev + '&mode=input&input_id=1', 'Kocioł <1>: dane', False),
            ('var', dev + '&mode=var&var_name=' + var, 'Kocioł <1>: dane', True),
            ('graph', dev + '&mode=graph&time=0&table=' + table, 'Wykres', True),
            ('db_other', dev + '&mode=db_other', 'Pozostałe zmienne z bazy danych', False),
        ]
        for mode, path, title, with_chart in modes:
            b.open(path)
            pic = b.screenshot('device_' + mode)
            titles = [e.text for e in b.elements('span.header_title')]
            check(titles == [title], '%s: the title is %r, not %r' % (mode, title, titles))
            body = b.text()
            check('Typ: ZT-652' in body, mode + ': the header names the model')
            broken = b.driver.execute_script(
                'return Array.from(document.images).filter(i => !i.complete || i.naturalWidth == 0)'
                '.map(i => i.src)')
            check(not broken, mode + ': every image loads: ' + ', '.join(broken))
            charts = b.elements("img[alt='Wykres'][src*='chart_']")
            check(len(charts) == (1 if with_chart else 0),
                  '%s: %d chart images' % (mode, len(charts)))
            if charts:
                img = charts[0]
                x, y, w, h = rect_of(img)
                check(w == 700 and h in (300, 400), '%s: the chart is %dx%d' % (mode, w, h))
                check(pic.pixel(x + 2, y + 2) == '#FFFFFF',
                      mode + ': the chart has a white background, not ' + pic.pixel(x + 2, y + 2))
                check(pic.has_colour((x + 60, y + 16, w - 70, h - 60), FIRST_SERIES),
                      mode + ': the first series is drawn in its colour')
        # Texts of the views.
        b.open(dev)
        body = b.text()
        check('Obieg A:' in body and 'Obieg B:' in body, 'info: the inputs table lists both inputs')
        check('21,5 °C' in body, 'info: the value with its unit')
        check('Pozostałe zmienne z bazy danych (1 szt)' in body, 'info: the link to other tables')
        b.open(dev + '&mode=input&input_id=1')
        check('Wybrane dane - Obieg A, typ: ZT-652, nr: 3' in b.text(), 'input: its title')
        rows = b.elements('table.table_vars tr.table_vars_row2')
        check(len(rows) >= 2, 'input: its variables as rows')
        b.open(dev + '&mode=db_other')
        check('Kocioł <1>/Stary czujnik:' in b.text(), 'db_other: the table without a variable')
        # A link of the page leads to its chart.
        b.open(dev)
        links = b.elements("a[href*='mode=graph'][href*='time=3']")
        check(len(links) > 0, 'info: chart links')
        if links:
            b.follow(links[0])
            check(len(b.elements("img[alt='Wykres'][src*='chart_']")) == 1,
                  'the 24 h link shows a chart')
            b.screenshot('device_link_chart')
        # A table of another device: no chart.
        b.open(dev + '&mode=graph&table=' + q('Demo/Czujnik/Archiwum'))
        check('Brak danych do wykresu' in b.text(), 'another device\'s table is not charted')
    finally:
        b.close()
    if failures:
        sys.exit(1)


if __name__ == '__main__':
    main()
