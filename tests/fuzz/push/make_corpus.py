"""Writes the small corpus of pushed messages in this folder (run from it: python3 make_corpus.py).

"bad-*" messages must be dropped without a crash; the others are handed on.
"""

FILES = {
    "plain.json": '{"aps": {"alert": "News"}, "url": "https://example.org"}',
    "numbers.json": '{"aps": {"alert": "Numbers"}, "n": [123456789012345678, -1.5e300, 0.25]}',
    # Under the 64 KiB cap, deep enough to overflow a recursive parser's stack.
    "bad-deep-arrays.json": '{"aps": {"alert": "Deep"}, "x": ' + "[" * 65000 + "}",
    "bad-deep-objects.json": '{"a":' * 10000 + "1" + "}" * 10000,
    # Digits that overflow a 64-bit integer as they are gathered, or an exponent as it is.
    "bad-long-integer.json": '{"aps": {"alert": "Big"}, "n": ' + "9" * 40 + "}",
    "bad-long-fraction.json": '{"aps": {"alert": "Big"}, "n": -' + "9" * 40 + ".5}",
    "bad-long-exponent.json": '{"aps": {"alert": "Big"}, "n": 1e' + "9" * 20 + "}",
    "bad-unterminated.json": '{"aps": {"alert": "News',
    # The library's parser takes texts in single quotes and a sign apart from its digits: a reader that
    # knows only double quotes counts neither the nesting nor the digits behind them.
    "bad-single-quoted-deep.json": "['\"'," + "[" * 65000,
    "bad-single-quoted-long-integer.json": '{"aps": {"alert": "Big"}, "n": [\'"\', ' + "1" * 40 + "]}",
    "bad-sign-before-quote.json": '{"aps": {"alert": "Big"}, "n": -"' + "9" * 40 + '"}',
    "unicode.json": '{"aps": {"alert": "Caf\\u00e9 \\ud83c\\udfb9"}}',
}

for name, text in FILES.items():
    with open(name, "w", encoding="utf-8") as out:
        out.write(text)
