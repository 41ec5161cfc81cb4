"""The benchmark's page: an ordinary article of about 200 KB in a dozen requests (the document, one
stylesheet, four scripts, six images), generated the same way on every run.

Its top is a band of HEADER_RGB across the full width, the same in every engine: the frame
watcher looks for that band to tell when the page has become visible. The page's load handler
fetches LOADED_PATH, which the server notes as the moment of the load."""

import random
import struct
import zlib

HEADER_RGB = (0x12, 0x7C, 0x5B)
HEADER_HEIGHT = 160  # CSS pixels
LOADED_PATH = "/loaded"

_WORDS = ("window desktop engine layout paint frame request script style image network cache "
          "process thread memory start visible load page header article section list table "
          "column width height colour font text link button menu panel shadow border").split()


def _png(width, height, seed):
    """An RGB PNG whose noisy gradient compresses about as badly as a photograph."""
    rng = random.Random(seed)
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows += bytes(((x * 2 + rng.randrange(48)) & 0xFF, (y * 2 + rng.randrange(48)) & 0xFF,
                           (x + y + seed * 40 + rng.randrange(48)) & 0xFF))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def _sentence(rng):
    words = [rng.choice(_WORDS) for _ in range(rng.randrange(8, 20))]
    return " ".join(words).capitalize() + "."


def _stylesheet(rng):
    r, g, b = HEADER_RGB
    rules = [
        "*{box-sizing:border-box}",
        "html,body{margin:0;padding:0}",
        "body{font:16px/1.5 sans-serif;color:#222;background:#fff}",
        f"header.top{{display:block;height:{HEADER_HEIGHT}px;background:rgb({r},{g},{b});color:#fff;"
        "padding:40px 32px;margin:0}",
        "header.top h1{margin:0;font-size:32px}",
        "nav{display:flex;gap:16px;padding:8px 32px;background:#eee}",
        "main{display:grid;grid-template-columns:1fr 260px;gap:24px;padding:16px 32px}",
        "aside img{display:block;width:240px;height:160px;margin:0 0 12px}",
        "article p{margin:0 0 12px}",
        "footer{padding:16px 32px;color:#666}",
    ]
    # The bulk of a real site's stylesheet: rules for components this page never shows.
    for i in range(260):
        rules.append(f".c{i} .part-{rng.choice(_WORDS)}{{margin:{i % 7}px {i % 11}px;"
                     f"color:#{rng.randrange(0x1000000):06x};border:1px solid #{rng.randrange(0x1000000):06x}}}")
    return "\n".join(rules).encode()


def _script(rng, index):
    """A script of the kind sites ship: a table of strings and a little work at DOMContentLoaded."""
    words = ",".join(f'"{_sentence(rng)}"' for _ in range(110))
    return (f"(function(){{var table{index}=[{words}];"
            f"function pick(i){{return table{index}[i%table{index}.length];}}"
            "document.addEventListener('DOMContentLoaded',function(){"
            f"var box=document.getElementById('extra{index}');if(!box)return;"
            "for(var i=0;i<5;i++){var p=document.createElement('p');p.textContent=pick(i*7);box.appendChild(p);}"
            "});})();\n").encode()


def _document(rng, scripts, images):
    paragraphs = "".join("<p>" + " ".join(_sentence(rng) for _ in range(6)) + "</p>\n" for _ in range(80))
    sidebar = "".join(f'<img src="{path}" width="240" height="160" alt="picture {i}">'
                      for i, path in enumerate(images))
    extras = "".join(f'<div id="extra{i}"></div>' for i in range(len(scripts)))
    tags = "".join(f'<script src="{path}"></script>' for path in scripts)
    return ("<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<title>Start-up bench</title><link rel=\"stylesheet\" href=\"/style.css\">" + tags +
            "</head><body>\n<header class=\"top\"><h1>Start-up bench</h1></header>\n"
            "<nav><a href=\"#a\">One</a><a href=\"#b\">Two</a><a href=\"#c\">Three</a></nav>\n"
            "<main><article>" + paragraphs + extras + "</article><aside>" + sidebar + "</aside></main>\n"
            "<footer>End of the page.</footer>\n<script>window.addEventListener('load',function(){"
            f"fetch('{LOADED_PATH}',{{cache:'no-store'}});}});</script>\n"
            "</body></html>\n").encode()


def build_site():
    """{path: (content type, body)} for every file of the page."""
    rng = random.Random(20261213)
    site = {"/style.css": ("text/css", _stylesheet(rng))}
    scripts = [f"/js/part{i}.js" for i in range(4)]
    for i, path in enumerate(scripts):
        site[path] = ("text/javascript", _script(rng, i))
    images = [f"/img/picture{i}.png" for i in range(6)]
    for i, path in enumerate(images):
        site[path] = ("image/png", _png(96, 64, i))
    site["/"] = ("text/html; charset=utf-8", _document(rng, scripts, images))
    return site


if __name__ == "__main__":
    files = build_site()
    for name, (kind, body) in sorted(files.items()):
        print(f"{len(body):8} {kind:26} {name}")
    print(f"{sum(len(body) for _, body in files.values()):8} bytes in {len(files)} requests")
