#!/usr/bin/env python3
"""Writes the corpus of help pages for the HTML reader: malformed pages ("bad-*", read without a crash and
never refused) and one tidy page. Run from the repository root: tests/fuzz/pages/make_pages.py"""

import os

here = os.path.dirname(os.path.abspath(__file__))

pages = {
    "good-help-page.html": (
        "<!DOCTYPE html><html><head><title>Help</title><style>p{color:red}</style></head><body>"
        "<h1>The vector pad</h1><p>Drag the <b>dot</b> between the <i>four</i> sources &amp; listen.</p>"
        "<h2>Steps</h2><ol><li>Pick a preset</li><li>Move the dot<ul><li>slowly</li></ul></li></ol>"
        "<p>More at <a href=\"https://example.org/help\">the site</a>.<br>Mail is not opened: "
        "<a href=\"mailto:a@b.c\">mail</a></p><p><img src=x.png alt=\"[picture]\"></p></body></html>"
    ),
    "bad-unclosed-tags.html": (
        "<p><b><i><a href=\"https://example.org\">text<ul><li>one<li>two<ol><li>three<h1>head<h2>"
        "<p>para<b>more<a href=https://x.y>link</a"
    ),
    "bad-unclosed-attribute.html": "<p>before <a href='https://example.org>never closed <b>bold</b></p>",
    "bad-unclosed-comment.html": "<p>a<!-- never ends <b>bold</b><p>b",
    "bad-unclosed-script.html": "<p>x<script>document.write('<p>y')<p>z<style>p{}",
    "bad-unclosed-declaration.html": "<p>x<!DOCTYPE html<?xml version='1.0'<p>y",
    "bad-deep-lists.html": "<ul><li>x" * 3000 + "</ul>" * 10,
    "bad-deep-inline.html": "<b><i><a href=https://a.example>" * 1000 + "deep" + "</b></i></a>" * 2000
    + "after",
    "bad-closing-only.html": "</p></li></ul></ol></b></i></a></h1>" * 500 + "text</ul><li>item",
    "bad-entity-soup.html": "&" * 3000 + "&#" * 1000 + ";" + "&amp" * 500 + "&;&#;&#x;&#X;&#xg;&#12a;"
    + "&amp;amp;&&lt;;&nbsp&nbsp;&unknown;&" + "a" * 40 + ";",
    "bad-huge-numbers.html": (
        "<p>&#99999999999999999999999999999999;&#x7fffffffffffffffffffffff;&#4294967296;&#x110000;"
        "&#1114111;&#1114112;&#0;&#x0;&#xD800;&#xdfff;&#-1;&#+1;&#1e9;&#x1F3B9;&#" + "9" * 31 + ";&#"
        + "9" * 33 + ";</p><a href=\"https://&#99999999999999;.example\">x</a>"
    ),
    "bad-nul-bytes.html": "<p>a\0b</p>\0<b\0>c<a href=\"https://x\0.example\">d</a>&#0;&\0;<li>\0",
    "bad-broken-utf8.html": b"\xff\xfe<p>\xc3(\xe2\x82</p><a href=\"\xf0\x28\x8c\x28\">x</a>\xed\xa0\x80",
    "bad-lone-brackets.html": "<" * 2000 + "</" * 500 + "<!" * 300 + "<?" * 300 + ">" * 1000 + "3<4 a < b",
    "bad-long-words.html": "<ul>" * 8 + "<li>" + "W" * 20000 + "</li>" + "<p>" + "&nbsp;" * 2000 + "</p>",
    "bad-tag-noise.html": (
        "<p =x><li/////><a href=\"\"\"><img alt=><br#x><h9>h9</h9><h0>h0<H1 CLASS=x>up</H1 >"
        "<a href = 'javascript:alert(1)' >js</a><a href=https://>nohost</a><a href=\"  https://ok.example \">ok</a>"
        "<p/><br/><br /><b/>x<img/alt=y><ul/><li></li></ul></ol></ol><script/>s</script>"
    ),
}

for name, text in pages.items():
    data = text if isinstance(text, bytes) else text.encode("utf-8")
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
