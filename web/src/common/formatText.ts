// Text folding for what pt-BR users type: "galpao" must find "Galpão".

/** The text without combining marks (accents, cedilla): "Galpão Jundiaí" → "Galpao Jundiai". */
export function withoutAccents(text: string): string {
  return text.normalize('NFD').replace(/\p{M}+/gu, '').normalize('NFC');
}

/** The comparable form of a search text or a searched field: no accents, lower case. */
export function searchFold(text: string): string {
  return withoutAccents(text).toLocaleLowerCase('pt-BR');
}

/** Whether any field contains the trimmed query, ignoring accents and case; a blank query matches. */
export function matchesFolded(fields: readonly string[], query: string): boolean {
  const q = searchFold(query.trim());
  if (!q) return true;
  return fields.some((field) => searchFold(field).includes(q));
}
