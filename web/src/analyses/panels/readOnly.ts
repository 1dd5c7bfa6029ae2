import { createContext } from 'react';

/** Inside it the panels only show what the record holds: no run starts, nothing is written. */
export const AnalysesReadOnly = createContext(false);
