// shpjs ships no types; the reader declares the two parsers it calls.
declare module 'shpjs';
