#!/usr/bin/python3
# The general pages in headless Chromium: log in through the form, then the start page with its
# remarks, the alarm list (more than 50 active alarms: 50 rows and the warning line) and the
# user page's password change. Screenshots go to the output folder; the checks read chosen
# pixels (the header bar, a red alarm row) and texts of the DOM. Prints one line per failed
# check and exits 1 when any failed.
#
# usage: check_pages.py BASE_URL USER PASSWORD NEW_PASSWORD REMARK ACTIVE_ALARMS OUT_DIR
import sys

from browser import Browser, rect_of

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print('FAIL: ' + what, flush=True)


def main():
    base, user, password, new_password, remark, active, out = sys.argv[1:8]
    active = int(active)
    b = Browser(base, out)
    try:
        landed = b.login(user, password)
        check(landed in ('/', '/index.html'), 'login lands on the start page, not ' + landed)
        pic = b.screenshot('start')
        body = b.text()
        check('Użytkownik: ' + user in body, 'the header names the user with Polish letters intact')
        flat = ' '.join(body.split())
        check('Uwagi:' in body and ' '.join(remark.split()) in flat,
              'the start page shows the remark ' + remark)
        check('Aktywne alarmy (%d szt)' % active in body, 'the start page counts the active alarms')
        broken = b.driver.execute_script(
            'return Array.from(document.images).filter(i => !i.complete || i.naturalWidth == 0)'
            '.map(i => i.src)')
        check(not broken, 'every icon and the logo load: ' + ', '.join(broken))
        header = b.elements('tr.header_menu td')[0]
        x, y, w, h = rect_of(header)
        check(pic.pixel(x + w - 4, y + 2) == '#266B99',
              'the header bar is #266B99, not ' + pic.pixel(x + w - 4, y + 2))
        check(b.elements('td.menu_sel a')[0].text.strip() == 'Informacje', '"Informacje" selected')

        b.open('/alarms.html')
        pic = b.screenshot('alarms')
        rows = b.elements('table.table_alarms tr.table_alarms_red')
        check(len(rows) == min(active, 50), 'the alarm page lists %d red rows, not %d' %
              (min(active, 50), len(rows)))
        body = b.text()
        check((active > 50) == ('Liczba alarmów przekracza 50' in body), 'the warning line')
        check('Alarmy (%d szt)' % active in body, 'the menu counts the active alarms')
        if rows:
            check(pic.has_colour(rect_of(rows[0].find_elements('css selector', 'td')[0]), '#FF0000'),
                  'the first alarm row is written in red')

        b.open('/user.html')
        b.screenshot('user')
        check('Stare hasło' in b.text(), 'the user page shows the password form')
        b.fill({'data_old': password, 'data_new': new_password, 'data_new2': new_password})
        b.screenshot('user_changed')
        check('Hasło zostało zmienione' in b.text(), 'the password change is confirmed: ' +
              b.text()[:200])
        check(b.path().startswith('/user.html?status=2'), 'the change lands on status 2: ' + b.path())
    finally:
        b.close()
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
