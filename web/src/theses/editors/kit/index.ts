// The thesis editors' shared kit: per-scenario grids, typed fields, the index and curve editors,
// the swap block and the engine answers the views read.
export { ScenarioGrid, effectiveNumber, type GridKind, type GridRow, type GridValue } from './ScenarioGrid';
export { deltaAgainstBase, type Delta } from './delta';
export { IndexEditor } from './IndexEditor';
export { INDEXERS, INDEX_MODES, NEW_INDEXACAO, completeIndexacao, effectiveLine, indexerLabel, withIndexer, withMode } from './indexacao';
export { CurveEditor, DEFAULT_CURVE_TITLE } from './CurveEditor';
export { asCurva, clearCurve, curveFilled, curveSums, distributeEqually, setCurveMonth, withDefaultCurve, type Curva } from './curve';
export { SwapFields, type SwapOwner, type SwapValues } from './SwapFields';
export { Field, Segmented, SourcePicker, Switch, type SourceChoice } from './controls';
export { MonthCountField, NumberField, TextField } from '../../../common/fields';
export {
  EngineAnswersProvider,
  createEngineAnswers,
  useEngineAnswer,
  useEngineAnswers,
  type AnswerView,
  type EngineAnswers,
  type EngineCall,
} from './engineAnswers';
export { useMacroSnapshot } from './macro';
export { money, readOnlyText, whole } from './formats';
