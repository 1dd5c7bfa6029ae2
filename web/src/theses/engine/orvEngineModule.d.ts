// The Emscripten ES module built from engine/ (copied to src/generated/ by the build).
declare module '*/generated/orv_engine.mjs' {
  export interface OrvEngineInstance {
    call(name: string, requestJson: string): string;
    /** Monthly IRR of the flows (index = month) without a JSON round trip; null when none. */
    monthlyIrr(flows: Float64Array | number[]): number | null;
  }
  const createOrvEngine: (options?: Record<string, unknown>) => Promise<OrvEngineInstance>;
  export default createOrvEngine;
}
