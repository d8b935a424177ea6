# Headless Chromium for the web pages' tests (Debian's chromium, chromium-driver and
# python3-selenium): open pages, log in through the form, take screenshots as PNG files and read
# chosen pixels and texts of the DOM. Imported by the page check scripts of this folder.
import os
import struct
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import StaleElementReferenceException, WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

WIDTH, HEIGHT = 1280, 1024
# The longest wait for a page a click leads to (a bound, not an expected time), and how often
# the wait looks (the driver's default, half a second, made each click cost up to that).
PAGE_WAIT_S = 60
PAGE_POLL_S = 0.02


def _replaced(old):
    """A wait condition: the element's page has been replaced. Asked while the new page takes
    over, the driver may answer that the node no longer belongs to the document instead of
    calling it stale; both mean the same here."""
    def check(_driver):
        try:
            old.is_enabled()
            return False
        except StaleElementReferenceException:
            return True
        except WebDriverException as e:
            if 'does not belong to the document' in str(e) or 'No node with given id' in str(e):
                return True
            raise
    return check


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
        wait = WebDriverWait(self.driver, PAGE_WAIT_S, poll_frequency=PAGE_POLL_S)
        wait.until(_replaced(old))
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
    """A decoded PNG (8-bit RGB or RGBA, not interlaced), as Chromium writes its screenshots.
    The rows are unfiltered when a pixel asks for them, each once, from the top down to the
    lowest row asked: a check reads a few pixels of a picture of more than a million, and a
    screenshot nobody reads costs nothing."""

    def __init__(self, data):
        assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
        pos, idat = 8, []
        while pos < len(data):
            length, kind = struct.unpack('>I4s', data[pos:pos + 8])
            body = data[pos + 8:pos + 8 + length]
            if kind == b'IHDR':
                self.width, self.height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
                assert depth == 8 and colour in (2, 6) and interlace == 0, 'unexpected PNG form'
                self.channels = 3 if colour == 2 else 4
            elif kind == b'IDAT':
                idat.append(body)
            pos += 12 + length
        self._raw = zlib.decompress(b''.join(idat))
        self._stride = self.width * self.channels
        self._rows = []

    def _unfilter(self, kind, line, prev):
        """Undoes one row's filter in place (line and prev: bytearrays of one row)."""
        n, stride = self.channels, self._stride
        if kind == 1:
            for i in range(n, stride):
                line[i] = (line[i] + line[i - n]) & 255
        elif kind == 2:
            line[:] = bytes((a + b) & 255 for a, b in zip(line, prev))
        elif kind == 3:
            for i in range(n):
                line[i] = (line[i] + prev[i] // 2) & 255
            for i in range(n, stride):
                line[i] = (line[i] + (line[i - n] + prev[i]) // 2) & 255
        elif kind == 4:
            # The first pixel has neither a left nor a corner neighbour: its predictor is up.
            for i in range(n):
                line[i] = (line[i] + prev[i]) & 255
            for i in range(n, stride):
                left, up, corner = line[i - n], prev[i], prev[i - n]
                pa, pb, pc = abs(up - corner), abs(left - corner), abs(left + up - 2 * corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 255

    def row(self, y):
        """The unfiltered row y (a bytearray)."""
        y = int(y)
        stride = self._stride
        while len(self._rows) <= y:
            at = len(self._rows) * (1 + stride)
            prev = self._rows[-1] if self._rows else bytearray(stride)
            line = bytearray(self._raw[at + 1:at + 1 + stride])
            self._unfilter(self._raw[at], line, prev)
            self._rows.append(line)
        return self._rows[y]

    def pixel(self, x, y):
        """'#RRGGBB' of a pixel."""
        i = int(x) * self.channels
        r, g, b = self.row(y)[i:i + 3]
        return '#%02X%02X%02X' % (r, g, b)

    def has_colour(self, rect, colour):
        """Whether any pixel inside rect (x, y, width, height) has the colour '#RRGGBB'."""
        x0, y0, w, h = (int(v) for v in rect)
        want = bytes.fromhex(colour[1:])
        n = self.channels
        x0, x1 = max(0, x0), min(self.width, x0 + w)
        for y in range(max(0, y0), min(self.height, y0 + h)):
            line = self.row(y)
            for x in range(x0, x1):
                if line[x * n:x * n + 3] == want:
                    return True
        return False


def rect_of(element):
    r = element.rect
    return (r['x'], r['y'], r['width'], r['height'])
