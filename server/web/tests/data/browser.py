# Headless Chromium for the web pages' tests (Debian's chromium, chromium-driver and
# python3-selenium): open pages, log in through the form, take screenshots as PNG files and read
# chosen pixels and texts of the DOM. Imported by the page check scripts of this folder.
import os
import struct
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

WIDTH, HEIGHT = 1280, 1024
# The longest wait for a page a click leads to (a bound, not an expected time).
PAGE_WAIT_S = 60


class Browser:
    def __init__(self, base_url, out_dir):
        options = webdriver.ChromeOptions()
        for arg in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                    '--force-device-scale-factor=1', '--hide-scrollbars',
                    '--window-size=%d,%d' % (WIDTH, HEIGHT), '--lang=pl'):
            options.add_argument(arg)
        options.binary_location = '/usr/bin/chromium'
        self.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
        self.driver.set_page_load_timeout(60)
        self.base = base_url.rstrip('/')
        self.out = out_dir
        os.makedirs(out_dir, exist_ok=True)

    def close(self):
        self.driver.quit()

    def open(self, path):
        self.driver.get(self.base + path)

    def path(self):
        url = self.driver.current_url
        return url[len(self.base):] if url.startswith(self.base) else url

    def follow(self, element):
        """Clicks a link or a form's button and waits until the page it leads to has replaced
        this one and is loaded: a click returns before the new page is there."""
        old = self.driver.find_element(By.TAG_NAME, 'html')
        element.click()
        wait = WebDriverWait(self.driver, PAGE_WAIT_S)
        wait.until(expected_conditions.staleness_of(old))
        wait.until(lambda d: d.execute_script('return document.readyState') == 'complete')

    def login(self, user, password):
        """The login form: its fields filled and sent; answers the path the browser lands on."""
        self.open('/login.html')
        self.driver.find_element(By.NAME, 'data1').send_keys(user)
        self.driver.find_element(By.NAME, 'data2').send_keys(password)
        self.follow(self.driver.find_element(By.CSS_SELECTOR, "input[type='submit']"))
        return self.path()

    def fill(self, fields, submit_selector="input[type='submit']"):
        for name, value in fields.items():
            self.driver.find_element(By.NAME, name).send_keys(value)
        self.follow(self.driver.find_element(By.CSS_SELECTOR, submit_selector))

    def text(self, selector='body'):
        return self.driver.find_element(By.CSS_SELECTOR, selector).text

    def elements(self, selector):
        return self.driver.find_elements(By.CSS_SELECTOR, selector)

    def screenshot(self, name):
        """Saves the window as <out>/<name>.png; answers the decoded picture."""
        data = self.driver.get_screenshot_as_png()
        path = os.path.join(self.out, name + '.png')
        with open(path, 'wb') as f:
            f.write(data)
        return Picture(data)


class Picture:
    """A decoded PNG (8-bit RGB or RGBA, not interlaced), as Chromium writes its screenshots."""

    def __init__(self, data):
        assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
        pos, idat = 8, b''
        while pos < len(data):
            length, kind = struct.unpack('>I4s', data[pos:pos + 8])
            body = data[pos + 8:pos + 8 + length]
            if kind == b'IHDR':
                self.width, self.height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
                assert depth == 8 and colour in (2, 6) and interlace == 0, 'unexpected PNG form'
                self.channels = 3 if colour == 2 else 4
            elif kind == b'IDAT':
                idat += body
            pos += 12 + length
        raw = zlib.decompress(idat)
        stride = self.width * self.channels
        rows, prev, at = [], bytearray(stride), 0
        for _ in range(self.height):
            kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
            at += 1 + stride
            for i in range(stride):
                left = line[i - self.channels] if i >= self.channels else 0
                up = prev[i]
                corner = prev[i - self.channels] if i >= self.channels else 0
                if kind == 1:
                    line[i] = (line[i] + left) & 255
                elif kind == 2:
                    line[i] = (line[i] + up) & 255
                elif kind == 3:
                    line[i] = (line[i] + (left + up) // 2) & 255
                elif kind == 4:
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                    line[i] = (line[i] + pred) & 255
            rows.append(line)
            prev = line
        self.rows = rows

    def pixel(self, x, y):
        """'#RRGGBB' of a pixel."""
        i = int(x) * self.channels
        r, g, b = self.rows[int(y)][i:i + 3]
        return '#%02X%02X%02X' % (r, g, b)

    def has_colour(self, rect, colour):
        """Whether any pixel inside rect (x, y, width, height) has the colour '#RRGGBB'."""
        x0, y0, w, h = (int(v) for v in rect)
        for y in range(max(0, y0), min(self.height, y0 + h)):
            for x in range(max(0, x0), min(self.width, x0 + w)):
                if self.pixel(x, y) == colour:
                    return True
        return False


def rect_of(element):
    r = element.rect
    return (r['x'], r['y'], r['width'], r['height'])
