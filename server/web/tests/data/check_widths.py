#!/usr/bin/python3
# The pages at a desktop's width (1280 px) and at a phone's (400 px, a mobile viewport): the
# start page, a device page with its readings, a chart and the alarm list. At every width every
# image loads; at 1280 px the menu stands left of the content as ever; at 400 px nothing reaches
# past the screen's right edge (the document, the readings' and the alarms' cells, the chart)
# and the content takes the screen's width, the menu above it. Screenshots go to the output
# folder (<page>_<width>.png). Prints one line per failed check and exits 1 when any failed.
#
# usage: check_widths.py BASE_URL USER PASSWORD OUT_DIR [TEXT_OF_THE_ALARM_LIST...]
import sys
from urllib.parse import quote

from browser import Browser, rect_of

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print('FAIL: ' + what, flush=True)


def set_width(b, width):
    b.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
        'width': width, 'height': 900, 'deviceScaleFactor': 1, 'mobile': width < 800})


# The cells and pictures that must lie inside the screen, with how far right each reaches.
OUTSIDE = '''
const w = document.documentElement.clientWidth;
return Array.from(document.querySelectorAll(
        'table.table_vars td, table.table_alarms td, table.table_alarms th, img, td.content_data'))
    .filter(e => e.getBoundingClientRect().right > w + 0.5)
    .map(e => e.tagName + ' "' + (e.innerText || e.src || '').slice(0, 40) + '" right ' +
         Math.round(e.getBoundingClientRect().right) + ' > ' + w);
'''


def main():
    base, user, password, out = sys.argv[1:5]
    alarm_texts = sys.argv[5:]
    dev = '/device.html?dev_id=6'
    pages = [
        ('start', '/'),
        ('device', dev),
        ('device_input', dev + '&mode=input&input_id=1'),
        ('device_graph', dev + '&mode=graph&time=0&table=' + quote('Demo/Kocioł <1>/Obieg A/T')),
        ('alarms', '/alarms.html?all=1'),
    ]
    b = Browser(base, out)
    try:
        b.login(user, password)
        for width in (1280, 400):
            set_width(b, width)
            for name, path in pages:
                what = '%s at %d px' % (name, width)
                b.open(path)
                b.screenshot('%s_%d' % (name, width))
                inner = b.driver.execute_script('return document.documentElement.clientWidth')
                check(inner == width, '%s: the window is %d px wide' % (what, inner))
                images = b.driver.execute_script('return document.images.length')
                check(images > 0, what + ': the page has its icons')
                broken = b.driver.execute_script(
                    'return Array.from(document.images)'
                    '.filter(i => !i.complete || i.naturalWidth == 0).map(i => i.src)')
                check(not broken, what + ': every image loads: ' + ', '.join(broken))
                menu = rect_of(b.elements('td.menu_left_data')[0])
                content = rect_of(b.elements('td.content_data')[0])
                if width >= 800:
                    check(menu[0] + menu[2] <= content[0] + 1 and menu[1] == content[1],
                          '%s: the menu %r stands left of the content %r' % (what, menu, content))
                    continue
                scroll = b.driver.execute_script('return document.documentElement.scrollWidth')
                check(scroll <= width, '%s: the page is %d px wide' % (what, scroll))
                outside = b.driver.execute_script(OUTSIDE)
                check(not outside, what + ': cut at the right edge: ' + '; '.join(outside[:5]))
                check(content[2] >= width * 0.9,
                      '%s: the content takes %d px of the %d' % (what, content[2], width))
                check(menu[1] + menu[3] <= content[1] + 1,
                      '%s: the menu %r stands above the content %r' % (what, menu, content))
                if name == 'device':
                    cells = b.elements('table.table_vars td')
                    check(len(cells) > 0, what + ': the readings are listed')
            if alarm_texts:
                b.open(pages[-1][1])
                body = b.text()
                for t in alarm_texts:
                    check(t in body, '%s px: the alarm list says %r' % (width, t))
    finally:
        b.close()
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
